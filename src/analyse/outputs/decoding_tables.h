// The test job's tables for other tools, beside its printout:
//
//   <base>-slots.tsv    [run seed] pattern slot input target decoded right
//                       distance_decoded distance_target mean_error largest_error
//   <base>-woorden.tsv  [run seed] word target_count right_count
//   <base>-runs.tsv     run seed patterns slots slot_1_right slot_1_right_pct ...
//                       words words_right words_right_pct patterns_right
//                       patterns_right_pct [categorised same_category
//                       same_category_pct] mean_error largest_error tolerance above
//   <base>-categorieen.tsv  [run seed] target_category decoded_category count share
//       with -K: the confusion of categories (decoding.h), a row per target
//       category that was a target and decoded category, the decoded
//       category empty for none; share = count over the target category's
//       slots. With several runs each run's rows, then the rows of their sum,
//       whose run cell is "samen" and seed cell empty.
//
// The run and seed columns of the first two come with several runs; the runs
// table has them always, and with several runs its rows "gemiddelde" and
// "standaardafwijking" after the runs' own.
#pragma once

#include <string>
#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/measures/decoding.h"
#include "analyse/outputs/tables.h"

// The rows the test job adds to its two tables.
struct TestTables {
    // pattern, slot, input, target, decoded, right, two distances, the
    // slot's mean and largest error
    std::string slots;
    std::string words;  // word, target_count, right_count
};

// Adds the slots rows of one pattern, each starting with `row_start` (empty,
// or the cells naming the run).
void add_slot_rows(TestTables& tables, const std::string& row_start, const DecodedPattern& pattern);

// Adds the words rows of one run, each starting with `row_start`.
void add_word_rows(TestTables& tables, const std::string& row_start, const TestSummary& summary);

// The header rows of the slots and words tables.
std::string slots_header(bool with_run);
std::string words_header(bool with_run);

// The figures of the runs table from patterns on, a row per summary after
// its leading cells (leading[i] for summaries[i], whose header is
// `leading_header`); no mean or deviation rows yet.
FigureTable summary_figures(const std::vector<TestSummary>& summaries,
                            const std::string& leading_header,
                            const std::vector<std::string>& leading, float tolerance,
                            bool categories);

// The runs table: a row per run with every figure of its summary.
std::string runs_table(const std::vector<TestSummary>& summaries, const std::vector<RunName>& names,
                       float tolerance, bool categories);

// The confusion table's header after `leading_header` (empty, or the run's
// columns and a tab), and the rows of one run or one sum, each starting with
// `row_start`.
std::string confusion_header(const std::string& leading_header);
void add_confusion_rows(std::string& table, const std::string& row_start,
                        const std::vector<std::string>& names,
                        const std::vector<std::vector<long>>& confusion);
