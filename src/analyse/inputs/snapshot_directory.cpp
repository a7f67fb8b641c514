#include "analyse/inputs/snapshot_directory.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/report.h"
#include "data/snapshots.h"

namespace {

// The epoch of a name "EEEEEEEE.vec", or -1 for any other name. The epoch has
// eight digits with leading zeros, more once it passes 99999999, as "%08li"
// writes it: a wider name with a leading zero is not one, so that no epoch has
// two names.
long snapshot_epoch(const char* name) {
    const std::string_view text = name;
    constexpr std::string_view extension = ".vec";
    constexpr std::size_t fewest_digits = 8;
    constexpr std::size_t most_digits = 18;  // far beyond any epoch, short of overflow
    if (text.size() < fewest_digits + extension.size() ||
        text.substr(text.size() - extension.size()) != extension)
        return -1;
    const std::string_view digits = text.substr(0, text.size() - extension.size());
    if (digits.size() > most_digits || (digits.size() > fewest_digits && digits.front() == '0'))
        return -1;
    long epoch = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return -1;
        epoch = epoch * 10 + (digit - '0');
    }
    return epoch;
}

// The snapshots in `directory` in the order the listing gives them; 0, or
// the error number when the directory cannot be opened or read.
int read_snapshots(const std::string& directory, std::vector<Snapshot>& snapshots) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return errno;
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const long epoch = snapshot_epoch(entry->d_name);
        if (epoch >= 0) snapshots.push_back({epoch, directory + "/" + entry->d_name});
        errno = 0;
    }
    const int failure = errno;
    closedir(listing);
    return failure;
}

}  // namespace

std::optional<long> count_snapshots(const std::string& directory) {
    std::vector<Snapshot> snapshots;
    if (read_snapshots(directory, snapshots) != 0) return std::nullopt;
    return static_cast<long>(snapshots.size());
}

std::vector<Snapshot> list_snapshots(const std::string& directory) {
    std::vector<Snapshot> snapshots;
    const int failure = read_snapshots(directory, snapshots);
    if (failure != 0) fatal("Kan map %s niet lezen: %s", directory.c_str(), std::strerror(failure));
    if (snapshots.empty()) fatal("Geen tussenstanden (EEEEEEEE.vec) in %s", directory.c_str());
    std::sort(snapshots.begin(), snapshots.end(),
              [](const Snapshot& a, const Snapshot& b) { return a.epoch < b.epoch; });
    return snapshots;
}

std::string snapshot_weights_file(const Snapshot& snapshot) {
    const std::string& vectors = snapshot.vectors_file;
    return vectors.substr(0, vectors.size() - 4) + ".wt";
}

RunName name_snapshot_run(const std::string& directory) {
    std::string base = directory;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return name_run_by_log(base, snapshot_run_file(base));
}
