// The files one job writes, its pictures and tables, as one set: each is
// written under a hidden temporary name as the job goes, and all are
// published together at its end, or none (base/file_batch.h). A job writes
// its files only once everything they show has been read and worked out, so
// that a fault in an input leaves nothing behind. Their notices ("Figuur
// bewaard in %s", "Tabel bewaard in %s") follow once the set is published.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/file_batch.h"

struct JobFiles {
    // Existing files are replaced only with `replace` (-f); the tables go to
    // <table_base>-<table>.tsv (-o).
    JobFiles(bool replace, std::optional<std::string> table_base);
    FileBatch batch;
    std::optional<std::string> table_base;
    std::vector<std::string> notices;  // said on standard error once published
};

// Publishes every file of the set and says the notices.
void publish_job_files(JobFiles& files);
