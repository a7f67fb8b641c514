// The fuzzers' inputs as the code under test takes them: as files, since the
// readers read files by name, and as a command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// This process's own directory for the files it writes, private (mkdtemp)
// under $TMPDIR: made on first use, removed with what it holds at exit.
const std::string& private_directory();

// The input as a file on disk, named `name` in the private directory,
// removed when done.
class InputOnDisk {
public:
    InputOnDisk(const std::uint8_t* data, std::size_t size, const std::string& name = "input");
    ~InputOnDisk();
    InputOnDisk(const InputOnDisk&) = delete;
    InputOnDisk& operator=(const InputOnDisk&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A command line from the input: `program`, then the input's pieces between
// NUL bytes as the arguments. `argv` points into `arguments`, ending in a
// null pointer as main() receives it.
struct FuzzedCommandLine {
    FuzzedCommandLine(const char* program, const std::uint8_t* data, std::size_t size);
    FuzzedCommandLine(const FuzzedCommandLine&) = delete;  // argv points into arguments
    FuzzedCommandLine& operator=(const FuzzedCommandLine&) = delete;
    int argc() const { return static_cast<int>(arguments.size()); }
    std::vector<std::string> arguments;
    std::vector<char*> argv;
};
