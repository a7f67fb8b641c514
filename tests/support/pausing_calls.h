// File calls that stop the process at a chosen step of writing or publishing
// a set (after its first name is taken, holding a lock, before a rename) until
// the test lets it go on: the seam through which two processes are made to
// meet at one point, every time, rather than by chance.
#pragma once

#include <sys/types.h>

#include <string>

#include "base/file_calls.h"

// What the stopped process tells the test, one byte each on its pipe.
constexpr char stopped_at_step = 's';
constexpr char lock_refused = 'r';

struct PausingCalls : FileCalls {
    // The step: the `nth` call (from 1) of kind `call` ("open", "write",
    // "close", "link", "rename", "lock"; "" stops nowhere), stopped at right
    // before it is made, or right after it returned with `after`.
    std::string call;
    int nth = 1;
    bool after = false;
    // Only calls on a name ending in this are counted (of a rename or link:
    // the name given to the file).
    std::string name_ending;
    // What renameat2 with flags answers (0: it works; EINVAL as NFS answers,
    // ENOSYS as an old kernel does), and links refused (EPERM, as on FAT).
    int rename_flags_error = 0;
    bool without_links = false;
    // Descriptors of the two pipes between the test and this process: bytes
    // to it (stopped_at_step, lock_refused) and the byte that lets it go on.
    int tell_fd = -1;
    int go_fd = -1;

    int open(const char* name, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* data, std::size_t size) override;
    int close(int fd) override;
    int link(const char* from, const char* to) override;
    int rename(const char* from, const char* to, unsigned int flags) override;
    int lock(int fd, int operation) override;

  private:
    // Counts a call of kind `what`; stops there when it is the step and `now`
    // is the side of the call (before or after) to stop at.
    void pass(const char* what, bool now_after, const char* name = "");
    int counted_ = 0;
    bool said_refused_ = false;
};

// A process started through start_paused(): a job with its own PausingCalls.
struct PausedJob {
    pid_t pid = -1;
    int from_job = -1;  // what it tells
    int to_job = -1;    // the byte that lets it go on
    std::string err_path;
    std::string directory;
};

// Starts `job` in a child process with `calls` (tell_fd and go_fd set here);
// its standard error goes to a file. The child ends with status 0 when the
// job returns.
template <class Job>
PausedJob start_paused(PausingCalls calls, Job job);

// Waits up to 20 seconds for `byte` from the job: false when it did not come
// (the job ended, or never got there).
bool wait_for(const PausedJob& job, char byte);

// Lets the job go on past its step.
void let_go(PausedJob& job);

// Waits for the job to end: its exit status (-1 when a signal ended it) and
// what it wrote on standard error.
struct JobEnd {
    int status = -1;
    std::string err;
};
JobEnd finish(PausedJob& job);

// The fork behind start_paused().
PausedJob fork_paused(PausingCalls& calls, void (*run)(void*, PausingCalls&), void* job);

template <class Job>
PausedJob start_paused(PausingCalls calls, Job job) {
    return fork_paused(
        calls, [](void* body, PausingCalls& own) { (*static_cast<Job*>(body))(own); }, &job);
}
