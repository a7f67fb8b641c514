// A scoped temporary directory, removed with everything in it even when the
// test fails.
#pragma once

#include <filesystem>
#include <string>

// Where tests make their files: $TMPDIR, or /tmp when it is not set.
std::string temp_root();

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of `name` inside the directory.
    std::string path(const std::string& name = "") const;
    // Writes `text` to `name` and returns its path.
    std::string write(const std::string& name, const std::string& text) const;
    // The contents of `name`.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path root_;
};
