/*
 * Each constructor forks: the parent returns with the child's pid, while the child stays in an
 * endless loop inside the constructor until stop() kills it.
 */
#include "support/race_peers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

void RacingChild::stop() {
    // Also covers a failed fork and a second call: kill with -1 would signal every process it may.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

DrainingReader::DrainingReader(const std::string& path) {
    pid_ = fork();
    if (pid_ != 0) return;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    char text[4096];
    for (;;) {
        pollfd readable = {fd, POLLIN, 0};
        poll(&readable, 1, 100);
        while (read(fd, text, sizeof text) > 0) {
        }
    }
}

TurningLink::TurningLink(const std::string& link, const std::string& turned,
                         const std::string& first, const std::string& second) {
    pid_ = fork();
    if (pid_ != 0) return;
    for (long n = 0;; ++n) {
        // Clears a leftover name, on which symlink would fail.
        unlink(turned.c_str());
        if (symlink(n % 2 == 0 ? first.c_str() : second.c_str(), turned.c_str()) == 0)
            rename(turned.c_str(), link.c_str());
    }
}
