// File calls that fail where a test says: the seam through which every step
// of writing and publishing a set of files is made to fail in turn.
#pragma once

#include <cerrno>
#include <string>

#include "base/file_calls.h"

struct FailingCalls : FileCalls {
    // The call that fails, counting from 1 over every open, write, close,
    // link and rename made; 0: none fails.
    long fail_at = 0;
    // What the failing call sets errno to.
    int error = EIO;
    // A file system without renameat2's flags (EINVAL, as NFS answers; an
    // old kernel answers ENOSYS), or without links as well (EPERM, as FAT
    // answers).
    bool without_rename_flags = false;
    int rename_flags_error = EINVAL;
    bool without_links = false;

    // Calls made so far, and what the failing one was ("write", ...), which
    // also goes to standard output as it fails (the process ends soon after).
    long calls = 0;
    std::string failed;

    int open(const char* name, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* data, std::size_t size) override;
    int close(int fd) override;
    int link(const char* from, const char* to) override;
    int rename(const char* from, const char* to, unsigned int flags) override;

  private:
    // Counts the call; true when it is the one to fail (errno then set).
    bool fails(const char* what);
};
