#pragma once
// A small file system of the test's own (tmpfs), mounted in a mount namespace private to the
// test's thread, so that nothing of it is seen outside the test process, even after a crash.
// It can be filled to the last byte, freed again, and made read-only and writable again.
// Mounting needs the rights to make a mount namespace (root, as the test machines run):
// where that is impossible, Mount says why and the test skips.

#include <cstddef>
#include <string>

class SmallDisk {
public:
    SmallDisk() = default;
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Mounts `bytes` of tmpfs on `folder` (made when missing). Empty on success, else why not.
    std::string Mount(const std::string& folder, std::size_t bytes);
    // Writes a filler file until the file system has no byte left; false when it could not.
    bool Fill();
    // Removes the filler.
    void Free();
    // Remounts read-only (refused by the kernel while a file is open for writing on it) or
    // writable again; false when the remount failed.
    bool SetReadOnly(bool readOnly);

    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    bool mounted_ = false;
};
