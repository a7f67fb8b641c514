/*
 * Forks a child whose standard output and error go to two files in a fresh directory, and reads
 * the files back once it has ended. Each way of starting goes through fork_started(), whose
 * Started carries the process id and the paths that finish() needs. Call finish() once for each
 * Started: it reaps the child and removes the files, so a second call would find neither.
 */
#include "support/capture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/report.h"
#include "support/temp_dir.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int open_capture(const std::string& path) {
    // O_CLOEXEC keeps this descriptor out of a program the child executes, while the copies dup2()
    // makes at 1 and 2 stay open there.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// Forks; the child redirects its output into the two files and runs `child`.
Started fork_started(const std::function<void()>& child) {
    Started started;
    // The two files in a directory of their own under $TMPDIR, which
    // finish() removes.
    std::string directory = temp_root() + "/symprop-capture-XXXXXX";
    if (mkdtemp(directory.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    started.directory = directory;
    started.out_path = directory + "/out";
    started.err_path = directory + "/err";
    const int out_fd = open_capture(started.out_path);
    const int err_fd = open_capture(started.err_path);
    // Text still in the stdio buffers would be copied by fork() and written a second time, into
    // the child's files.
    std::fflush(stdout);
    std::fflush(stderr);
    started.pid = fork();
    if (started.pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        close(out_fd);
        close(err_fd);
        child();
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit() skips the exit handlers and static destructors inherited from the test process,
        // and the stdio flush with them, hence the two calls above.
        _exit(0);
    }
    close(out_fd);
    close(err_fd);
    return started;
}

// The words of the command that runs the built programs when they are built
// for another processor (qemu-aarch64 -L ..., from the build's emulator),
// none when they run here.
std::vector<std::string> emulator_words() {
    std::vector<std::string> words;
#ifdef PROGRAM_EMULATOR
    std::istringstream command(PROGRAM_EMULATOR);
    for (std::string word; command >> word;) words.push_back(word);
#endif
    return words;
}

// In the child: the program with its arguments, in `cwd`.
[[noreturn]] void exec_program(const std::string& binary, const std::vector<std::string>& arguments,
                               const std::string& cwd, const std::vector<std::string>& env,
                               const std::function<void()>& setup) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    // putenv() keeps the pointer instead of copying, so the strings in `env` have to live until
    // the exec.
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<std::string> emulator = emulator_words();
    std::vector<char*> argv;
    for (std::string& word : emulator) argv.push_back(word.data());
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Comes after argv is built, so that a memory limit set here cannot make those allocations
    // fail.
    if (setup) setup();
    if (emulator.empty()) {
        execv(binary.c_str(), argv.data());
    } else {
        execvp(argv[0], argv.data());
    }
    _exit(127);
}

}  // namespace

Outcome run_captured(const std::function<void()>& body) {
    return finish(fork_started([&] {
        set_program_name("symprop");
        body();
    }));
}

Started start_captured(const std::function<void()>& body) {
    return fork_started([&] {
        set_program_name("symprop");
        body();
    });
}

Outcome run_program_at(const std::string& binary, const std::vector<std::string>& arguments,
                       const std::string& cwd, const std::vector<std::string>& env,
                       const std::function<void()>& setup) {
    return finish(fork_started([&] { exec_program(binary, arguments, cwd, env, setup); }));
}

Started start_program_at(const std::string& binary, const std::vector<std::string>& arguments,
                         const std::string& cwd, const std::function<void()>& setup) {
    return fork_started([&] { exec_program(binary, arguments, cwd, {}, setup); });
}

std::string output_so_far(const Started& started) {
    // Text still in the child's own stdio buffer is not in the file yet.
    return read_file(started.out_path);
}

Outcome finish(const Started& started) {
    int wait_status = 0;
    waitpid(started.pid, &wait_status, 0);
    Outcome outcome;
    // A child that calls exit(3) gives status 3 and signal 0; one ended by signal 9 gives status
    // -1 and signal 9.
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    outcome.signal_number = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    outcome.out = read_file(started.out_path);
    outcome.err = read_file(started.err_path);
    // The files go first, since rmdir() removes only an empty directory.
    std::remove(started.out_path.c_str());
    std::remove(started.err_path.c_str());
    rmdir(started.directory.c_str());
    return outcome;
}

std::string report(const std::string& message) { return "\nError symprop: " + message + "\n\n"; }
