/*
 * Mounts a size-limited tmpfs inside a mount namespace private to the calling thread, then lets a
 * test fill it to the last byte, empty it and remount it read-only or writable. Mount must come
 * first: Fill, Free and SetReadOnly all work on the folder it records, and the destructor detaches
 * only a mount that succeeded.
 */
#include "small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string Why(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Once per thread: later mounts stay in this thread's own namespace and vanish with it.
std::string PrivateNamespace() {
    // The thread_local initialiser runs once per thread, so later calls return the stored result,
    // an earlier failure included.
    thread_local std::string failure = [] {
        if (unshare(CLONE_NEWNS) != 0)
            return Why("unshare(CLONE_NEWNS)");
        // Making every mount under / private keeps the tmpfs mounted later from propagating to the
        // namespace the thread came from.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Why("making / private");
        return std::string();
    }();
    return failure;
}

std::string FillerPath(const std::string& folder) {
    return folder + "/filler";
}

} // namespace

SmallDisk::~SmallDisk() {
    // A detaching unmount still succeeds while files on it are open.
    if (mounted_)
        umount2(folder_.c_str(), MNT_DETACH);
}

std::string SmallDisk::Mount(const std::string& folder, std::size_t bytes) {
    if (std::string failure = PrivateNamespace(); !failure.empty())
        return failure;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string options = "size=" + std::to_string(bytes);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return Why("mounting tmpfs");
    folder_ = folder;
    mounted_ = true;
    return {};
}

bool SmallDisk::Fill() {
    const int fd = open(FillerPath(folder_).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return false;
    const std::vector<char> block(4096, 'f');
    // Block by block, then byte by byte into what a block no longer fits.
    for (std::size_t size = block.size(); size > 0; size = size > 1 ? size / 2 : 0) {
        while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    // errno is left by the last short or failed write; only running out of space counts as full.
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

void SmallDisk::Free() {
    unlink(FillerPath(folder_).c_str());
}

bool SmallDisk::SetReadOnly(bool readOnly) {
    // A remount without MS_RDONLY makes the file system writable again.
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return mount("tmpfs", folder_.c_str(), "tmpfs", flags, nullptr) == 0;
}
