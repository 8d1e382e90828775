/*
 * Wraps a C stdio FILE in a std::streambuf so that istreams and ostreams can read and write files,
 * and words why a path is not a regular file. Open closes any earlier file, then reads through
 * OpenForReading (stat, non-blocking open, fstat, clear O_NONBLOCK, fdopen) or writes through
 * fopen, and installs the owner's buffer with setvbuf. No get or put area is ever set, so each
 * streambuf call goes straight to stdio, whose buffer is the only one.
 */
#include "audio/file_buffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "audio/sound_error.h"

namespace {

// What a path that is not a regular file names, in the user's words.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "a special file";
}

// The kind comes first: a long path is what a cut text loses.
std::string NotRegularFile(const char* path, mode_t mode) {
    return SoundError(std::string("Not a file but ") + KindOf(mode) + ": ",
                      std::string("'") + path + "'")
        .message;
}

} // namespace

// Uses stat, which follows symbolic links, so a link to a regular file passes; a failed stat also
// returns empty, leaving the caller's own open to report a missing or unreadable path.
std::string NotRegularFileReason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    return NotRegularFile(path.c_str(), info.st_mode);
}

CUP_FileBuffer::CUP_FileBuffer(char* buffer, int bufferSize)
    : buffer(buffer), bufferSize(bufferSize) {}

CUP_FileBuffer::~CUP_FileBuffer() {
    Close();
}

void CUP_FileBuffer::Close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

bool CUP_FileBuffer::OpenForReading(const char* path, bool binary) {
    struct stat info {};
    // When stat fails, the path is still tried with open, so a missing or unreadable file fails
    // there and openError stays empty.
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        openError = NotRegularFile(path, info.st_mode);
        return false;
    }
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    // fstat checks the object actually opened, which closes the gap between the stat above and
    // this open.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        openError = NotRegularFile(path, info.st_mode);
        ::close(descriptor);
        return false;
    }
    // Reads of a regular file never wait anyway; the flag goes so that nothing downstream
    // meets a non-blocking descriptor.
    const int status = ::fcntl(descriptor, F_GETFL);
    if (status != -1) {
        ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK);
    }
    file = ::fdopen(descriptor, binary ? "rb" : "r");
    // Until fdopen succeeds no FILE owns the descriptor, so each failure path closes it here;
    // afterwards fclose in Close closes both.
    if (file == nullptr) {
        ::close(descriptor);
        return false;
    }
    return true;
}

bool CUP_FileBuffer::Open(const char* path, std::ios_base::openmode flags) {
    Close();
    openError.clear();
    if (path == nullptr) {
        return false;
    }
    const bool in = (flags & std::ios_base::in) != 0;
    const bool out = (flags & std::ios_base::out) != 0;
    const bool binary = (flags & std::ios_base::binary) != 0;
    // in alone reads; out with in uses "r+", which needs an existing file and keeps its contents;
    // out alone uses "w", which creates or truncates; neither fails. Bits such as app or trunc are
    // not consulted.
    if (in && !out) {
        if (!OpenForReading(path, binary)) {
            return false;
        }
    } else if (out) {
        std::string mode = in ? "r+" : "w";
        if (binary) {
            mode += "b";
        }
        file = std::fopen(path, mode.c_str());
        if (file == nullptr) {
            return false;
        }
    } else {
        return false;
    }
    // setvbuf must come before any read or write on the FILE, which is why it follows each open
    // directly.
    if (buffer != nullptr && bufferSize > 0) {
        std::setvbuf(file, buffer, _IOFBF, static_cast<std::size_t>(bufferSize));
    }
    return true;
}

CUP_FileBuffer::int_type CUP_FileBuffer::overflow(int_type c) {
    if (file == nullptr) {
        return traits_type::eof();
    }
    // A call with eof asks only for a flush; not_eof reports success without writing a byte.
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const int written = std::fputc(c, file);
    return written == EOF ? traits_type::eof() : written;
}

// With no get area, a peek reads one character and pushes it back with ungetc, so the next uflow
// or read returns it again.
CUP_FileBuffer::int_type CUP_FileBuffer::underflow() {
    if (file == nullptr) {
        return traits_type::eof();
    }
    const int c = std::fgetc(file);
    if (c == EOF) {
        return traits_type::eof();
    }
    std::ungetc(c, file);
    return c;
}

CUP_FileBuffer::int_type CUP_FileBuffer::uflow() {
    if (file == nullptr) {
        return traits_type::eof();
    }
    const int c = std::fgetc(file);
    return c == EOF ? traits_type::eof() : c;
}

std::streamsize CUP_FileBuffer::xsgetn(char_type* s, std::streamsize n) {
    if (file == nullptr || n <= 0) {
        return 0;
    }
    return static_cast<std::streamsize>(std::fread(s, 1, static_cast<std::size_t>(n), file));
}

std::streamsize CUP_FileBuffer::xsputn(const char_type* s, std::streamsize n) {
    if (file == nullptr || n <= 0) {
        return 0;
    }
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file));
}

// The openmode is ignored: the FILE has one position shared by reads and writes. fseeko and ftello
// take off_t, so offsets are not limited to a long.
CUP_FileBuffer::pos_type CUP_FileBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode) {
    const pos_type failed = pos_type(off_type(-1));
    if (file == nullptr) {
        return failed;
    }
    int whence = SEEK_SET;
    if (direction == std::ios_base::cur) {
        whence = SEEK_CUR;
    } else if (direction == std::ios_base::end) {
        whence = SEEK_END;
    }
    // A failed seek must not look like a successful one at the old position.
    if (fseeko(file, static_cast<off_t>(offset), whence) != 0) {
        return failed;
    }
    const off_t position = ftello(file);
    return position < 0 ? failed : pos_type(off_type(position));
}

CUP_FileBuffer::pos_type CUP_FileBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// With no file open there is nothing to flush, which counts as success.
int CUP_FileBuffer::sync() {
    if (file != nullptr && std::fflush(file) != 0) {
        return -1;
    }
    return 0;
}
