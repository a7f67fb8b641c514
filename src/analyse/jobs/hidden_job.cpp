/*
 * Presents the patterns to one trained network and saves its hidden activations, per pattern and,
 * for each slot asked for, averaged per input word. Every result goes out as a table, a vectors
 * file and a log beside that file. hidden_job_files fixes the names and their order, and
 * run_hidden_job picks the vectors names from that list by index, so the two must change together.
 * All files are gathered in one JobFiles and published at the end.
 */
#include "analyse/jobs/hidden_job.h"
#include "analyse/outputs/job_files.h"

#include <cstdio>

#include "analyse/inputs/network_patterns.h"
#include "analyse/inputs/pattern_names.h"
#include "analyse/inputs/run_log.h"
#include "analyse/measures/hidden_activations.h"
#include "analyse/outputs/tables.h"
#include "base/report.h"
#include "data/net_files.h"

namespace {

// The leading text must not end in a tab, since each column brings its own. Leading
// "word\tpatterns" with 2 units gives word, patterns, hidden_1, hidden_2.
std::string hidden_header(const char* leading, long hidden_units) {
    std::string header = leading;
    for (long j = 1; j <= hidden_units; ++j)
        append_to(header, "\thidden_%li", j);
    return header + "\n";
}

// The cells of a row of activations after its leading cells.
std::string activation_cells(const float* values, long hidden_units) {
    std::string cells;
    for (long j = 0; j < hidden_units; ++j)
        cells += "\t" + table_number(values[j]);
    return cells + "\n";
}

// A vectors file of hidden-unit length: !NILL and !ANY as symprop writes
// them, then entry e named names[e] with the values rows[e].
void write_hidden_vectors(JobFiles& files, const std::string& name,
                          const std::vector<std::string>& names, const Table<float>& rows) {
    // The two reserved symbols go in first, so that they take rows 0 and 1 and the entries start
    // at row 2.
    SymbolTable symbols;
    intern_symbol(symbols, "!NILL");
    intern_symbol(symbols, "!ANY");
    for (const std::string& entry : names)
        intern_symbol(symbols, entry);
    // Sized only now, when the number of symbols is known.
    symbols.vectors.resize(symbol_count(symbols), rows.columns);
    set_reserved_vectors(symbols);
    // Entry e lands in row e + 2, which holds only if each name received a symbol of its own, in
    // order.
    for (long e = 0; e < rows.rows; ++e)
        std::copy(rows[e], rows[e] + rows.columns, symbols.vectors[e + 2]);
    OutputFile file(name, files.batch);
    write_vectors(file, symbols);
    file.close();
    files.notices.push_back("Vectoren bewaard in " + name);
}

// The log beside a vectors file of the job (<file without .vec>.log), so
// that the jobs that read the file name the run it came from by its seed:
// the job's command, then the run's seed as symprop's log gives it.
void write_hidden_log(JobFiles& files, const std::string& vectors_name,
                      const AnalyseSettings& settings, const RunName& run) {
    // Relies on a name that ends in ".vec": the last four characters are cut, so "a-verborgen.vec"
    // gives "a-verborgen.log".
    const std::string name = vectors_name.substr(0, vectors_name.size() - 4) + ".log";
    OutputFile file(name, files.batch);
    file.print("# symprop-analyse -H -p %s -w %s -l %s\n", settings.pattern_file->c_str(),
               settings.weights_files.front().c_str(), settings.vectors_files.front().c_str());
    // A run whose seed is unknown gets a log with the command line alone.
    if (run.seed) file.print("# begintoestand %lu\n", static_cast<unsigned long>(*run.seed));
    file.close();
    files.notices.push_back("Log bewaard in " + name);
}

}  // namespace

namespace {

// The name of the per-word table and vectors file of `slot`: without a
// slot number when it is the only one.
std::string by_word_name(const std::vector<long>& slots, long slot) {
    return slots.size() == 1 ? "verborgen-woorden" : "verborgen-woorden-" + std::to_string(slot);
}

}  // namespace

// Positions 0 to 2 are the table, vectors and log of the patterns. The slot at index i then takes
// 3 + 3i, 4 + 3i and 5 + 3i in the same order; run_hidden_job counts on this.
std::vector<std::string> hidden_job_files(const std::string& base, const std::vector<long>& slots) {
    std::vector<std::string> files = {table_file_name(base, "verborgen"), base + "-verborgen.vec",
                                      base + "-verborgen.log"};
    for (long slot : slots) {
        const std::string name = by_word_name(slots, slot);
        std::string file = base;
        file += "-";
        file += name;
        files.push_back(table_file_name(base, name.c_str()));
        files.push_back(file + ".vec");
        files.push_back(file + ".log");
    }
    return files;
}

// Works on one run: only the first weights and vectors files are used. The pattern file and the
// table base must be set, as both are dereferenced without a test.
void run_hidden_job(const AnalyseSettings& settings) {
    const std::string& weights_file = settings.weights_files.front();
    const std::string& vectors_file = settings.vectors_files.front();
    NetworkPatterns run = load_network_patterns(*settings.pattern_file, weights_file, vectors_file);
    const std::vector<long>& slots = settings.hidden_slots;
    // Checked before the activations are computed, so that a slot the network lacks stops the job
    // before that work. Slots count from 1: with 3 input slots, 3 is accepted and 4 is fatal.
    for (long slot : slots) {
        if (slot > run.input_slots)
            fatal("Het netwerk in %s heeft %li invoerslots, geen slot %li", weights_file.c_str(),
                  run.input_slots, slot);
    }
    const PatternActivations activations = hidden_activations(run);
    const long patterns = run.patterns.pattern_count, hidden_units = activations.hidden_units;
    // One name per pattern in file order, since names[p] labels both the table row and the vectors
    // entry of pattern p.
    const std::vector<std::string> names =
        settings.pattern_names ? read_pattern_names(*settings.pattern_names, patterns)
                               : names_from_inputs(activations.input_words);
    const RunName name = name_run(weights_file);
    std::printf("Verborgen activaties van %li patronen uit %s in %li verborgen eenheden\n",
                patterns, settings.pattern_file->c_str(), hidden_units);
    std::printf("Run %s (%s): %s met %s\n", name.base.c_str(), seed_phrase(name).c_str(),
                weights_file.c_str(), vectors_file.c_str());

    const std::vector<std::string> file_names = hidden_job_files(*settings.table_base, slots);
    JobFiles files(settings.replace, settings.table_base);
    std::string table = hidden_header("pattern\tname\tinput", hidden_units);
    for (long p = 0; p < patterns; ++p) {
        // The blank goes before each word but the first, so a pattern without input words leaves
        // the cell empty.
        std::string input;
        for (const std::string& word : activations.input_words[p])
            input += (input.empty() ? "" : " ") + word;
        append_to(table, "%li\t%s\t%s", p + 1, names[p].c_str(), input.c_str());
        table += activation_cells(activations.hidden[p], hidden_units);
    }
    put_table(files, "verborgen", table, false);
    // Index 1 is the vectors file of the patterns; its log name is derived from the same string.
    write_hidden_vectors(files, file_names[1], names, activations.hidden);
    write_hidden_log(files, file_names[1], settings, name);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Averages the activations already computed, so the patterns are not presented again for
        // each slot.
        const WordActivations words = mean_by_word(run, activations, slots[i]);
        std::printf("Gemiddelde per woord in invoerslot %li: %zu woorden\n", slots[i],
                    words.words.size());
        std::string word_table = hidden_header("word\tpatterns", hidden_units);
        for (std::size_t w = 0; w < words.words.size(); ++w) {
            append_to(word_table, "%s\t%li", words.words[w].c_str(), words.patterns[w]);
            word_table += activation_cells(words.mean[static_cast<long>(w)], hidden_units);
        }
        put_table(files, by_word_name(slots, slots[i]).c_str(), word_table, false);
        // Skips the three files of the patterns and the table of this slot: the first slot's
        // vectors file is at 4, the second's at 7.
        write_hidden_vectors(files, file_names[4 + 3 * i], words.words, words.mean);
        write_hidden_log(files, file_names[4 + 3 * i], settings, name);
    }
    publish_job_files(files);
}
