/*
 * Runs a job in a forked child whose file calls can halt at one chosen step. Each override reports
 * to pass() around the real call; at the step, pass() writes a byte on one pipe and blocks reading
 * the other. The test side starts the child with fork_paused(), reads its bytes in wait_for(),
 * releases it with let_go() and collects its status and error text in finish(), which must come
 * last because it reaps the child and removes its files.
 */
#include "support/pausing_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/report.h"
#include "support/temp_dir.h"

void PausingCalls::pass(const char* what, bool now_after, const char* name) {
    if (call != what) return;
    const std::string named = name;
    // The length is tested first because the subtraction would wrap round for a shorter name. An
    // empty ending matches every name; a write, close or lock passes an empty name, so only an
    // empty ending can select it.
    if (named.size() < name_ending.size() ||
        named.compare(named.size() - name_ending.size(), name_ending.size(), name_ending) != 0)
        return;
    // Counted on the way in only, so both sides of a call see the same number: with nth 2 and
    // after set, the second call raises the count to 2 and stops once it has returned.
    if (!now_after) ++counted_;
    if (counted_ != nth || now_after != after) return;
    // The caller still has to read the errno of the real call, which the pipe calls below could
    // overwrite.
    const int saved = errno;
    if (::write(tell_fd, &stopped_at_step, 1) != 1) _exit(120);
    char go;
    // A byte, or the test's end of the pipe closed: go on.
    if (::read(go_fd, &go, 1) < 0) _exit(121);
    errno = saved;
}

int PausingCalls::open(const char* name, int flags, mode_t mode) {
    pass("open", false, name);
    const int result = FileCalls::open(name, flags, mode);
    pass("open", true, name);
    return result;
}

ssize_t PausingCalls::write(int fd, const void* data, std::size_t size) {
    pass("write", false);
    const ssize_t result = FileCalls::write(fd, data, size);
    pass("write", true);
    return result;
}

int PausingCalls::close(int fd) {
    pass("close", false);
    const int result = FileCalls::close(fd);
    pass("close", true);
    return result;
}

int PausingCalls::link(const char* from, const char* to) {
    if (without_links) {
        errno = EPERM;
        return -1;
    }
    pass("link", false, to);
    const int result = FileCalls::link(from, to);
    pass("link", true, to);
    return result;
}

int PausingCalls::rename(const char* from, const char* to, unsigned int flags) {
    // Refused ahead of pass(), so such a rename is neither counted nor stopped at.
    if (rename_flags_error != 0 && flags != 0) {
        errno = rename_flags_error;
        return -1;
    }
    pass("rename", false, to);
    const int result = FileCalls::rename(from, to, flags);
    pass("rename", true, to);
    return result;
}

int PausingCalls::lock(int fd, int operation) {
    pass("lock", false);
    const int result = FileCalls::lock(fd, operation);
    // Told once, however often the lock is tried again, so that retries do not fill the pipe.
    if (result != 0 && errno == EWOULDBLOCK && !said_refused_) {
        said_refused_ = true;
        const int saved = errno;
        if (::write(tell_fd, &lock_refused, 1) != 1) _exit(120);
        errno = saved;
    }
    // Stopped at only once the lock is held.
    if (result == 0) pass("lock", true);
    return result;
}

// The child works on its own copy of the calls and the job, so the descriptors set there never
// show in the caller's object.
PausedJob fork_paused(PausingCalls& calls, void (*run)(void*, PausingCalls&), void* job) {
    PausedJob paused;
    int tell[2], go[2];
    if (pipe(tell) != 0 || pipe(go) != 0) std::abort();
    paused.directory = temp_root() + "/symprop-paused-XXXXXX";
    if (mkdtemp(paused.directory.data()) == nullptr) std::abort();
    paused.err_path = paused.directory + "/err";
    const int err_fd = ::open(paused.err_path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // Text still buffered would be copied into the child and could be written twice.
    std::fflush(stdout);
    std::fflush(stderr);
    paused.pid = fork();
    if (paused.pid == 0) {
        ::close(tell[0]);
        ::close(go[1]);
        dup2(err_fd, 2);
        set_program_name("symprop");
        calls.tell_fd = tell[1];
        calls.go_fd = go[0];
        run(job, calls);
        std::fflush(stderr);
        // Ends without the exit handlers and static destructors inherited from the test process.
        _exit(0);
    }
    ::close(err_fd);
    ::close(tell[1]);
    ::close(go[0]);
    paused.from_job = tell[0];
    paused.to_job = go[1];
    return paused;
}

bool wait_for(const PausedJob& job, char byte) {
    for (;;) {
        // The time limit starts anew for each byte. Other bytes are dropped: waiting for 's' when
        // "rs" arrives discards the 'r', and a later wait for it will not find it.
        pollfd told = {job.from_job, POLLIN, 0};
        if (poll(&told, 1, 20000) != 1) return false;
        char got;
        if (::read(job.from_job, &got, 1) != 1) return false;
        if (got == byte) return true;
    }
}

void let_go(PausedJob& job) {
    // A byte, not only the end of the pipe: a job started later holds a copy
    // of this end too.
    if (job.to_job < 0) return;
    // A job that never stopped may have ended already: the write then fails
    // (EPIPE), which is no fault, rather than ending the test by SIGPIPE.
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    const char go = 'g';
    if (::write(job.to_job, &go, 1) != 1 && errno != EPIPE) std::abort();
    sigaction(SIGPIPE, &before, nullptr);
    ::close(job.to_job);
    // Makes a second call return at once, so finish() may follow a test's own let_go().
    job.to_job = -1;
}

JobEnd finish(PausedJob& job) {
    // A job still stopped at its step would otherwise keep waitpid waiting forever.
    let_go(job);
    int wait_status = 0;
    waitpid(job.pid, &wait_status, 0);
    ::close(job.from_job);
    JobEnd end;
    end.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    // Read only after the child has ended, when its error text is complete.
    std::ifstream in(job.err_path);
    std::stringstream text;
    text << in.rdbuf();
    end.err = text.str();
    std::remove(job.err_path.c_str());
    // Comes after the file's removal, as rmdir takes only an empty directory.
    rmdir(job.directory.c_str());
    return end;
}
