/*
 * Turns the epoch into a pair of file names, fills both files through one batch and publishes them
 * in a single step while interrupts are held, ending the run through fatal when publishing fails.
 */
#include "data/snapshots.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/interrupts.h"
#include "base/report.h"
#include "base/output_file.h"
#include "base/name_kinds.h"
#include "data/net_files.h"

void write_snapshot(const std::string& directory, long epoch, const Network& network,
                    const SymbolTable& symbols, bool first) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08li", epoch);
    const std::string base = directory + "/" + digits;
    const std::vector<std::string> names = {base + ".wt", base + ".vec"};

    const sigset_t signals_before = hold_interrupts();
    FileBatch batch(first ? directory : "");
    {
        // The inner scopes end each OutputFile before publish runs, while the batch outlives both.
        OutputFile file(names[0], batch);
        write_weights(file, network);
        file.close();
    }
    {
        OutputFile file(names[1], batch);
        write_vectors(file, symbols);
        file.close();
    }
    if (!batch.publish(names)) {
        // Only another program writes into the directory.
        batch.discard();
        // The failed publish does not say which name was taken, so the weights name is tested and
        // the vectors name is reported otherwise, itself untested.
        const std::string& taken = name_taken(names[0]) ? names[0] : names[1];
        fatal("Kan bestand %s niet schrijven: %s", taken.c_str(), std::strerror(EEXIST));
    }
    release_interrupts(signals_before);
}

std::string snapshot_run_file(const std::string& directory) {
    return directory + "/run.log";
}
