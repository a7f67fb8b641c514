// What a name stands for before a file is written under it: free, a regular
// file, a device or descriptor name, or a directory; and whether two names are
// one directory entry. The writers (file_batch.h) and the jobs testing their
// names before any work ask here.
#pragma once

#include <string>

// Whether a directory entry of that name exists: a file, a directory or a
// dangling link all take the name.
bool name_taken(const std::string& name);

// What publishing finds under a name.
enum class NameKind {
    free,       // no entry: the file is created
    file,       // a regular file, a link to one or a dangling link: replaced only when asked
    device,     // a device, FIFO or socket, a link to one, or a descriptor name
                // (/dev/stdout, /dev/fd/3): written into directly
    directory,  // refused
};
NameKind name_kind(const std::string& name);

// Whether two names are one directory entry ("a.tsv", "./a.tsv", "d/../a.tsv").
bool same_directory_entry(const std::string& a, const std::string& b);

// The directory entry `name` stands for, however it is written: its
// directory's device and inode and its last component. The name itself when
// the directory cannot be looked at.
std::string directory_entry_key(const std::string& name);

// Where `name` leads through a link of a process's descriptor table
// (/dev/stdout is a link to /proc/self/fd/1; so is a link to it): that link,
// "/proc/self/fd/1", or "" when the name is no such chain. Such a name stands
// for a file already open, whatever it is, not for a directory entry to
// replace; opening the link returned, not the name, reaches that file even
// when a link of the chain is changed meanwhile.
std::string descriptor_path(const std::string& name);

// The directory part of `name`, "" or ending in '/'.
std::string directory_of(const std::string& name);
