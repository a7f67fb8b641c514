#include "base/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

int FileCalls::open(const char* name, int flags, mode_t mode) {
    // The leading :: reaches the system's function; without it the method would call itself.
    return ::open(name, flags, mode);
}

ssize_t FileCalls::write(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

int FileCalls::close(int fd) {
    return ::close(fd);
}

int FileCalls::link(const char* from, const char* to) {
    return ::link(from, to);
}

int FileCalls::rename(const char* from, const char* to, unsigned int flags) {
#if defined(__linux__)
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
#else
    // No exchange of two names here (macOS): refused as a Linux file system
    // without it refuses, so that the caller keeps the old file by a link.
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return ::rename(from, to);
#endif
}

int FileCalls::lock(int fd, int operation) {
    return flock(fd, operation);
}

FileCalls& system_file_calls() {
    // Holds no state: every caller may share it.
    static FileCalls calls;
    return calls;
}
