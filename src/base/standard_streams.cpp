// The standard streams: reopening closed ones at start, checking standard
// output at the end.
#include "base/standard_streams.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_batch.h"
#include "base/report.h"

void reopen_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one: those below it are open.
        if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) cannot_write("/dev/null", errno);
    }
}

void finish_standard_output() {
    errno = 0;
    bool lost = std::fflush(stdout) != 0 || std::ferror(stdout);
    int error = errno;
    if (std::fclose(stdout) != 0 && !lost) {
        lost = true;
        error = errno;
    }
    // A write that failed earlier may have left no errno behind.
    if (lost) fatal("Kan de uitvoer niet schrijven: %s", std::strerror(error != 0 ? error : EIO));
}
