// The fuzzers' inputs as files: the readers under test read files by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// This process's own directory for the files it writes, private (mkdtemp)
// under $TMPDIR: made on first use, removed with what it holds at exit.
const std::string& private_directory();

// The input as a file on disk, removed when done.
class InputOnDisk {
public:
    InputOnDisk(const std::uint8_t* data, std::size_t size);
    ~InputOnDisk();
    InputOnDisk(const InputOnDisk&) = delete;
    InputOnDisk& operator=(const InputOnDisk&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
