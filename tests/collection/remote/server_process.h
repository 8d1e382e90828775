#pragma once
// The WebTambrel server program, started with its output on pipes; optionally under an
// open-file limit of its own.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace webtambrel_test {

// The server program, started with its output on pipes.
class ServerProcess {
public:
    // With an open-file limit above 0, the program runs under that limit (set by the shell,
    // which then becomes the program).
    explicit ServerProcess(const std::vector<std::string>& arguments, int openFileLimit = 0) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        const std::string program = TAMBREL_BINARY_DIR "/tools/webtambrel_server/webtambrel-server";
        const std::string shell = "/bin/sh";
        const std::string limit =
            "ulimit -n " + std::to_string(openFileLimit) + " && exec \"$0\" \"$@\"";
        std::vector<char*> argv;
        if (openFileLimit > 0) {
            argv.push_back(const_cast<char*>(shell.c_str()));
            argv.push_back(const_cast<char*>("-c"));
            argv.push_back(const_cast<char*>(limit.c_str()));
        }
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Under the sanitizers, full stacks let the leak suppressions recognise the ODBC
        // driver's allocations after the driver manager has unloaded it at exit.
        std::vector<std::string> environment;
        bool hasAsanOptions = false;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry = *e;
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
                entry += ":fast_unwind_on_malloc=0";
                hasAsanOptions = true;
            }
            environment.push_back(entry);
        }
        if (!hasAsanOptions)
            environment.push_back("ASAN_OPTIONS=fast_unwind_on_malloc=0");
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~ServerProcess() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }
    bool Started() const { return pid_ > 0; }
    // One line of standard output, waiting at most 20 s; empty at the end.
    std::string ReadLine() {
        std::string line;
        for (char c; Readable(out_) && read(out_, &c, 1) == 1 && c != '\n';)
            line += c;
        return line;
    }
    std::string ReadAll(int fd) {
        std::string text;
        char buffer[512];
        for (ssize_t n; Readable(fd) && (n = read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        return text;
    }
    std::string Output() { return ReadAll(out_); }
    std::string Errors() { return ReadAll(err_); }
    // The exit code, or -1 when it did not end within 20 s (or ended by a signal).
    int Wait() {
        for (int i = 0; i < 2000 && status_ < 0; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }
    void Signal(int signal) { kill(pid_, signal); }
    pid_t Pid() const { return pid_; }

private:
    static bool Readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 20000) == 1;
    }
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    int status_ = -1;
};

} // namespace webtambrel_test
