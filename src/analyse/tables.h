// Tables for other tools (R, pandas, numpy, a spreadsheet): tab-separated
// text with a header row and "." as the decimal point, one file per table,
// named <base>-<table>.tsv after -o, and the numerals in their cells.
#pragma once

#include <string>
#include <vector>

#include "analyse/analyse_options.h"
#include "analyse/job_files.h"

// "<base>-<table>.tsv".
std::string table_file_name(const std::string& base, const char* table);

// Appends printf-formatted text to `text`.
void append_to(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A value that is not finite as its cell spells it in every table: "inf",
// "-inf" or "nan" (the sign of a nan means nothing), which R reads as numbers
// and pandas too (nan once the column is taken as numbers, see the README);
// empty for a finite value.
std::string non_finite_cell(double value);

// The shortest decimal numeral (at most nine significant digits) that reads
// back as exactly `value`.
std::string table_number(float value);

// The shortest "%.*g" numeral (at most 17 digits) that reads back as `value`.
std::string exact_number(double value);

// Writes `text` to the table file <base>-<table>.tsv of -o, one of the job's
// `files`, which says "Tabel bewaard in %s" once published. Without -o the
// table goes to standard output when `to_output` and nowhere otherwise.
void put_table(const AnalyseSettings& settings, JobFiles& files, const char* table,
               const std::string& text, bool to_output);
