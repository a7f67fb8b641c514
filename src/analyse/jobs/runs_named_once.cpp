/*
 * Turns each run given to the test, cluster and projection jobs into the identities of the files
 * that make it, then compares the runs pair by pair and refuses the command at the first two that
 * match.
 */
#include "analyse/jobs/runs_named_once.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/report.h"

namespace {

// The file or directory a name leads to: its device and inode.
using FileIdentity = std::pair<dev_t, ino_t>;

// stat follows links, so a link and its target give the same identity.
std::optional<FileIdentity> identity_of(const std::string& name) {
    struct stat entry;
    if (stat(name.c_str(), &entry) != 0) return std::nullopt;
    return FileIdentity{entry.st_dev, entry.st_ino};
}

// A run as given, and the files that make it.
struct GivenRun {
    std::string name;
    std::vector<std::optional<FileIdentity>> files;
};

// A file without an identity matches nothing, not even another such file. The count of `a` drives
// the loop, so `b` must have at least as many files.
bool same_run(const GivenRun& a, const GivenRun& b) {
    for (std::size_t f = 0; f < a.files.size(); ++f) {
        if (!a.files[f] || !b.files[f] || *a.files[f] != *b.files[f]) return false;
    }
    return true;
}

}  // namespace

void refuse_runs_named_twice(const AnalyseSettings& settings) {
    if (settings.job != Job::test && settings.job != Job::cluster &&
        settings.job != Job::projection)
        return;
    std::vector<GivenRun> runs;
    for (const std::string& directory : settings.snapshot_directories)
        runs.push_back({directory, {identity_of(directory)}});
    // With as many -w as -l files, run r is weights file r with vectors file r; pairs that share
    // just one of the two are different runs.
    const bool pairs =
        settings.job == Job::test && settings.weights_files.size() == settings.vectors_files.size();
    for (std::size_t r = 0; r < settings.vectors_files.size(); ++r) {
        const std::string& vectors = settings.vectors_files[r];
        if (!pairs) {
            runs.push_back({vectors, {identity_of(vectors)}});
            continue;
        }
        const std::string& weights = settings.weights_files[r];
        std::string pair = "-w ";
        pair += weights;
        pair += " -l ";
        pair += vectors;
        runs.push_back({pair, {identity_of(weights), identity_of(vectors)}});
    }
    // Each run is set against the earlier ones, so four runs take at most six comparisons.
    for (std::size_t n = 1; n < runs.size(); ++n) {
        for (std::size_t m = 0; m < n; ++m) {
            if (same_run(runs[m], runs[n]))
                fatal("Dezelfde run twee keer opgegeven: %s en %s", runs[m].name.c_str(),
                      runs[n].name.c_str());
        }
    }
}
