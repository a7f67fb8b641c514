/*
 * Makes uniquely named directories for tests and deletes them when the object goes out of scope.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string temp_root() {
    const char* root = std::getenv("TMPDIR");
    // An empty TMPDIR counts as not set.
    return root != nullptr && *root != '\0' ? root : "/tmp";
}

TempDir::TempDir() {
    std::string name = temp_root() + "/symprop-test-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = name;
}

TempDir::~TempDir() {
    // The error_code form reports a failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::path(const std::string& name) const {
    // Joining an empty name would leave a slash at the end of the path.
    return name.empty() ? root_.string() : (root_ / name).string();
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    const std::string file = path(name);
    // Lets `name` hold subdirectories, such as "a/b.txt".
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    return file;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempDir::exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status() does not follow links, so a link whose target is gone still exists here.
    return std::filesystem::exists(std::filesystem::symlink_status(path(name), ignored));
}
