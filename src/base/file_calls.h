// The system calls through which files are written and published.
//
// Writing and publishing go through a FileCalls that the caller passes in:
// in the programs always the system's own, system_file_calls(). A test passes
// one that makes a chosen call fail, so that every step of a save can be shown
// to leave either the whole set or nothing, or one that stops the process at a
// chosen step while another process acts.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

#if !defined(RENAME_EXCHANGE)
// renameat2's flag for exchanging two names, where the system has no such
// call (macOS): FileCalls::rename refuses it there.
#define RENAME_EXCHANGE (1 << 1)
#endif

class FileCalls {
  public:
    virtual ~FileCalls() = default;
    // Each returns what the system call returns, errno set on failure.
    virtual int open(const char* name, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int close(int fd);
    virtual int link(const char* from, const char* to);
    // renameat2() relative to the working directory; flags 0 is rename().
    virtual int rename(const char* from, const char* to, unsigned int flags);
    // flock() on a directory's descriptor.
    virtual int lock(int fd, int operation);
};

// The calls as the system makes them.
FileCalls& system_file_calls();
