/*
 * Each override asks one shared counter whether this is the chosen call: if so, the caller gets -1
 * with errno set, otherwise the base class does the work. A single counter spans the five kinds of
 * call, so raising fail_at one at a time walks the failure through a whole sequence.
 */
#include "support/failing_calls.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool FailingCalls::fails(const char* what) {
    ++calls;
    // Equality makes one call fail and lets later ones, such as a cleanup, through.
    if (calls != fail_at) return false;
    failed = what;
    std::printf("%s", what);
    std::fflush(stdout);
    // Set last, since printf and fflush may change errno.
    errno = error;
    return true;
}

int FailingCalls::open(const char* name, int flags, mode_t mode) {
    if (fails("open")) return -1;
    return FileCalls::open(name, flags, mode);
}

ssize_t FailingCalls::write(int fd, const void* data, std::size_t size) {
    if (fails("write")) return -1;
    return FileCalls::write(fd, data, size);
}

int FailingCalls::close(int fd) {
    if (fails("close")) {
        // The descriptor is gone all the same, as after a failed close(2).
        ::close(fd);
        return -1;
    }
    return FileCalls::close(fd);
}

int FailingCalls::link(const char* from, const char* to) {
    // Refused before the count, so it uses up no number.
    if (without_links) {
        errno = EPERM;
        return -1;
    }
    if (fails("link")) return -1;
    return FileCalls::link(from, to);
}

int FailingCalls::rename(const char* from, const char* to, unsigned int flags) {
    if (without_rename_flags && flags != 0) {
        errno = rename_flags_error;
        return -1;
    }
    if (fails("rename")) return -1;
    return FileCalls::rename(from, to, flags);
}
