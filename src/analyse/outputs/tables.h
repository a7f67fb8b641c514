// Tables for other tools (R, pandas, numpy, a spreadsheet): tab-separated
// text with a header row and "." as the decimal point, one file per table,
// named <base>-<table>.tsv after -o, and the numerals in their cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/outputs/job_files.h"

// "<base>-<table>.tsv".
std::string table_file_name(const std::string& base, const char* table);

// The cells naming a run at the start of a row, under the columns "run" and
// "seed": its result base and its seed, "base\tseed". A run's file name
// holds nothing a cell cannot (refused when the options are read).
std::string run_cells(const RunName& name);

// Appends printf-formatted text to `text`.
void append_to(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A value that is not finite as its cell spells it in every table: "inf",
// "-inf" or "nan" (the sign of a nan means nothing), which R reads as numbers
// and pandas too (nan once the column is taken as numbers, see the README);
// empty for a finite value.
std::string non_finite_cell(double value);

// The shortest decimal numeral (at most nine significant digits) that reads
// back as exactly `value`; a whole number below 10^15 without an exponent.
std::string table_number(float value);

// The double a decimal numeral ("%g" of a finite value) stands for, read the
// same in every locale.
double decimal_value(std::string_view numeral);

// The shortest "%.*g" numeral (at most 17 digits) that reads back as
// `value`; a whole number below 10^15 without an exponent.
std::string exact_number(double value);

// Writes `text` to the table file <base>-<table>.tsv of -o, one of the job's
// `files`, which says "Tabel bewaard in %s" once published. Without -o the
// table goes to standard output when `to_output` and nowhere otherwise.
void put_table(JobFiles& files, const char* table, const std::string& text, bool to_output);

// A table of figures, a row per run, whose rows after the runs' own give
// (with several runs) their mean, "gemiddelde", and their sample standard
// deviation, "standaardafwijking", as the printouts do. Each row starts with
// leading cells (the run's name and seed, say), then a cell per figure: a
// whole number for a count, else the shortest numeral that reads back as
// the value, and an empty cell where a run has no such figure.
struct FigureTable {
    std::string header;                // the header row without its line end
    std::vector<bool> count;           // per figure: a count, written as a whole number
    std::vector<std::string> leading;  // per run: its leading cells joined by tabs
    std::vector<std::vector<std::optional<double>>> figures;  // per run, per figure
    // The leading cells of the mean and the deviation row.
    std::string mean_leading;
    std::string deviation_leading;
    // Per figure (missing ones false): a p-value, which has neither mean nor
    // deviation over runs. Its cell in the mean row is the runs' combined
    // p-value (`combined`, one per p-value column in order; an empty cell
    // without one), its deviation cell is empty.
    std::vector<bool> p_value;
    std::vector<double> combined;
};
std::string figure_table_text(const FigureTable& table);

// The header and the runs' own rows, without the mean and the deviation.
std::string figure_rows_text(const FigureTable& table);

// The mean and the deviation row over the given rows of the table (by
// index), each starting with its leading cells; empty cells where none of
// those rows has the figure. The p-value columns take their mean cells from
// `combined` (as FigureTable's).
std::string spread_rows(const FigureTable& table, const std::vector<std::size_t>& rows,
                        const std::string& mean_leading, const std::string& deviation_leading,
                        const std::vector<double>& combined);
