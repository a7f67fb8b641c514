#include "support/capture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/report.h"

namespace {

std::string slurp_and_remove(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

int open_capture(std::string& path) {
    char name[] = "/tmp/symprop-capture-XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    return fd;
}

// Forks; the child redirects its output into two files and runs `child`.
Outcome fork_captured(const std::function<void()>& child) {
    std::string out_path, err_path;
    const int out_fd = open_capture(out_path);
    const int err_fd = open_capture(err_path);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        close(out_fd);
        close(err_fd);
        child();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(0);
    }
    close(out_fd);
    close(err_fd);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    Outcome outcome;
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    outcome.out = slurp_and_remove(out_path);
    outcome.err = slurp_and_remove(err_path);
    return outcome;
}

}  // namespace

Outcome run_captured(const std::function<void()>& body) {
    return fork_captured([&] {
        set_program_name("symprop");
        body();
    });
}

Outcome run_program_at(const std::string& binary, const std::vector<std::string>& arguments,
                       const std::string& cwd, const std::vector<std::string>& env) {
    return fork_captured([&] {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    });
}

std::string report(const std::string& message) { return "\nError symprop: " + message + "\n\n"; }
