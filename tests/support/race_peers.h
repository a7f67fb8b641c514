// Processes that race a program under test for the names it opens: a reader
// that drains a FIFO for as long as it lives, and a process that turns a
// symbolic link between two targets as fast as it can. Each is a child
// process, killed and reaped when its object goes.
#pragma once

#include <sys/types.h>

#include <string>

class RacingChild {
  public:
    RacingChild(const RacingChild&) = delete;
    RacingChild& operator=(const RacingChild&) = delete;
    ~RacingChild() { stop(); }
    // Kills and reaps the child, once.
    void stop();

  protected:
    RacingChild() = default;
    pid_t pid_ = -1;
};

// Opens the FIFO at `path` without blocking and reads everything written
// into it.
class DrainingReader : public RacingChild {
  public:
    explicit DrainingReader(const std::string& path);
};

// Points the link at `link` to `first` and `second` in turn, each time made
// at `turned` (in the same folder) and renamed over it, so that the name
// always exists.
class TurningLink : public RacingChild {
  public:
    TurningLink(const std::string& link, const std::string& turned, const std::string& first,
                const std::string& second);
};
