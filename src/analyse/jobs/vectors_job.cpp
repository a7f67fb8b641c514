/*
 * Joins the vectors of the given files into one text table, file by file in the order of the
 * settings, and writes it out once all have been read and found equally long.
 */
#include "analyse/jobs/vectors_job.h"

#include "analyse/inputs/run_log.h"
#include "analyse/outputs/job_files.h"
#include "analyse/outputs/tables.h"
#include "analyse/outputs/vectors_table.h"
#include "base/report.h"
#include "data/net_files.h"

void run_vectors_job(const AnalyseSettings& settings) {
    // Run cells are added only with several files, where rows need their origin.
    const bool several = settings.vectors_files.size() > 1;
    std::string text;
    long length = 0;
    for (std::size_t run = 0; run < settings.vectors_files.size(); ++run) {
        const std::string& name = settings.vectors_files[run];
        const RunName run_name = name_run(name);
        const std::string cells = run_cells(run_name);
        const SymbolTable symbols = load_vector_table(name);
        // One table has one set of columns.
        if (text.empty()) {
            // The first file sets the length that each later one must match.
            length = symbols.vectors.columns;
        } else if (symbols.vectors.columns != length) {
            fatal("Vectorlengte %li van %s verschilt van %li van %s", symbols.vectors.columns,
                  name.c_str(), length, settings.vectors_files.front().c_str());
        }
        // The still empty text marks the first table, so the column heading is asked for once.
        text += vectors_table(symbols, several ? &cells : nullptr, text.empty());
    }
    JobFiles files(settings.replace, settings.table_base);
    put_table(files, "vectoren", text, true);
    publish_job_files(files);
}
