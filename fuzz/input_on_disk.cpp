/*
 * Turns the fuzzer's bytes into a file on disk or a main()-style argument vector. The first
 * InputOnDisk creates the temporary directory through a function-local static and later ones reuse
 * it, so two live objects with the same name share one file.
 */
#include "input_on_disk.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

class PrivateDirectory {
public:
    PrivateDirectory() : owner_(getpid()) {
        const char* root = std::getenv("TMPDIR");
        std::string name = std::string(root != nullptr && *root != '\0' ? root : "/tmp") +
                           "/symprop-fuzz-XXXXXX";
        // mkdtemp replaces the X's inside name itself, so path_ can only be taken from it
        // afterwards.
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("symprop fuzzing: mkdtemp");
            std::abort();
        }
        path_ = name;
    }
    ~PrivateDirectory() {
        // A forked child ending must leave its parent's directory alone.
        if (getpid() != owner_) return;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    pid_t owner_;
    std::string path_;
};

}  // namespace

const std::string& private_directory() {
    static const PrivateDirectory directory;
    return directory.path();
}

InputOnDisk::InputOnDisk(const std::uint8_t* data, std::size_t size, const std::string& name)
    : path_(private_directory() + "/" + name) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) return;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

InputOnDisk::~InputOnDisk() {
    std::remove(path_.c_str());
}

FuzzedCommandLine::FuzzedCommandLine(const char* program, const std::uint8_t* data,
                                     std::size_t size)
    : arguments{program} {
    std::string current;
    for (std::size_t n = 0; n < size; ++n) {
        if (data[n] == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[n]));
        }
    }
    // Added without a test, so n NUL bytes give n + 1 arguments after the program: an empty input
    // gives one empty argument.
    arguments.push_back(current);
    // Pointers are taken once arguments has stopped growing, since a reallocation would move the
    // strings.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
}
