/*
 * Finds the snapshots in a run's directory and derives the names that go with them. list_snapshots
 * tests each entry's name with snapshot_epoch and sorts what passes, while snapshot_weights_file
 * works on the path alone and does not look whether the file exists.
 */
#include "analyse/snapshot_directory.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/report.h"

namespace {

// The epoch of a name "EEEEEEEE.vec" (eight digits), or -1 for any other name.
long snapshot_epoch(const char* name) {
    // The length test comes first, as it makes name + 8 and the eight digits below readable.
    if (std::strlen(name) != 12 || std::strcmp(name + 8, ".vec") != 0) return -1;
    long epoch = 0;
    for (int k = 0; k < 8; ++k) {
        if (name[k] < '0' || name[k] > '9') return -1;
        epoch = epoch * 10 + (name[k] - '0');
    }
    return epoch;
}

}  // namespace

std::vector<Snapshot> list_snapshots(const std::string& directory) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr)
        fatal("Kan map %s niet lezen: %s", directory.c_str(), std::strerror(errno));
    std::vector<Snapshot> snapshots;
    // readdir gives null both at the end and on failure, and only errno tells them apart. So it is
    // cleared before each call and saved before closedir can change it.
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const long epoch = snapshot_epoch(entry->d_name);
        if (epoch >= 0) snapshots.push_back({epoch, directory + "/" + entry->d_name});
        errno = 0;
    }
    const int failure = errno;
    closedir(listing);
    if (failure != 0) fatal("Kan map %s niet lezen: %s", directory.c_str(), std::strerror(failure));
    if (snapshots.empty()) fatal("Geen tussenstanden (EEEEEEEE.vec) in %s", directory.c_str());
    std::sort(snapshots.begin(), snapshots.end(),
              [](const Snapshot& a, const Snapshot& b) { return a.epoch < b.epoch; });
    return snapshots;
}

std::string snapshot_weights_file(const Snapshot& snapshot) {
    const std::string& vectors = snapshot.vectors_file;
    // Cuts the four characters of ".vec", so the path must end in it, as those from list_snapshots
    // do.
    return vectors.substr(0, vectors.size() - 4) + ".wt";
}

RunName name_snapshot_run(const std::string& directory) {
    std::string base = directory;
    // "runs/a//" becomes "runs/a"; the size test keeps the root directory "/" from becoming an
    // empty name.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return name_run(base);
}
