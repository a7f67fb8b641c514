// Name kinds: what lstat, stat and the file system of a link say a name is,
// and the key of the directory entry a name stands for.
#include "base/name_kinds.h"

#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/statfs.h>
#endif

std::string descriptor_path(const std::string& name) {
    // Every link of the chain is looked at, not only the first: a link to a
    // link to /proc/self/fd/1 stands for standard output as /dev/stdout does.
    // (On macOS the descriptors are /dev/fd/N, devices rather than links,
    // which lstat tells as it tells any device.)
    std::string path = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat entry;
        if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return "";
        const std::string directory = directory_of(path);
#if defined(__linux__)
        struct statfs file_system;
        if (statfs(directory.empty() ? "." : directory.c_str(), &file_system) == 0 &&
            file_system.f_type == PROC_SUPER_MAGIC)
            return path;
#endif
        std::string target(4096, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0) return "";
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : directory + target;
    }
    return "";
}

std::string directory_of(const std::string& name) {
    return name.substr(0, name.find_last_of('/') + 1);
}

std::string directory_entry_key(const std::string& name) {
    const std::string directory = directory_of(name);
    struct stat entry;
    if (stat(directory.empty() ? "." : directory.c_str(), &entry) != 0) return name;
    return std::to_string(entry.st_dev) + ":" + std::to_string(entry.st_ino) + "/" +
           name.substr(directory.size());
}

bool name_taken(const std::string& name) {
    struct stat entry;
    return lstat(name.c_str(), &entry) == 0;
}

NameKind name_kind(const std::string& name) {
    struct stat entry;
    // An entry that cannot be looked at is taken as free: creating the file
    // then reports why.
    if (lstat(name.c_str(), &entry) != 0) return NameKind::free;
    if (S_ISREG(entry.st_mode)) return NameKind::file;
    if (S_ISDIR(entry.st_mode)) return NameKind::directory;
    if (!S_ISLNK(entry.st_mode) || !descriptor_path(name).empty()) return NameKind::device;
    if (stat(name.c_str(), &entry) != 0) return NameKind::file;  // a dangling link
    if (S_ISREG(entry.st_mode)) return NameKind::file;
    return S_ISDIR(entry.st_mode) ? NameKind::directory : NameKind::device;
}

bool same_directory_entry(const std::string& a, const std::string& b) {
    return directory_entry_key(a) == directory_entry_key(b);
}
