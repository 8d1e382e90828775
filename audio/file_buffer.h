#pragma once

#include <cstdio>
#include <ios>
#include <streambuf>
#include <string>

// Why the path cannot be read as a file: it names a folder, a named pipe, a socket or a
// device ("Not a file but a device: '<path>'"). Empty for a regular file and for a path that
// names nothing. Looks without opening, so that a named pipe cannot block the caller.
std::string NotRegularFileReason(const std::string& path);

// A byte stream buffer over a C FILE stream, wrapped by an istream for the readers and an
// ostream for the writers. It serves unformatted reads, writes, seeks and position queries.
class CUP_FileBuffer : public std::streambuf {
public:
    // The storage is the owner's and outlives the stream; it becomes the FILE's buffer.
    CUP_FileBuffer(char* buffer, int bufferSize);
    CUP_FileBuffer(const CUP_FileBuffer&) = delete;
    CUP_FileBuffer& operator=(const CUP_FileBuffer&) = delete;
    ~CUP_FileBuffer() override;

    // Opens for reading (in) or writing (out), binary when asked; closes a file already open.
    // Every sound file is read through here, so a path for reading must name a regular
    // file: a FIFO, socket, device or folder is refused before it is opened (a FIFO would
    // block open() until a writer came), and the open itself does not block, so that one put
    // in its place meanwhile is refused too. OpenError() then says why.
    bool Open(const char* path, std::ios_base::openmode flags);
    bool IsOpen() const { return file != nullptr; }
    // Why the last Open refused its path; empty when it opened, or failed for another reason
    // (a missing or unreadable file), which the caller words itself.
    const std::string& OpenError() const { return openError; }

protected:
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char_type* s, std::streamsize n) override;
    std::streamsize xsputn(const char_type* s, std::streamsize n) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    int sync() override;

private:
    void Close();
    bool OpenForReading(const char* path, bool binary);

    char* buffer;
    int bufferSize;
    std::FILE* file = nullptr;
    std::string openError;
};
