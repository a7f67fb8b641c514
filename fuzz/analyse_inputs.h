// One fuzzer input fed to one reader or writer of symprop-analyse. Shared by
// the libFuzzer targets and by the test that replays the kept corpus. Where a
// property must hold whatever the input, a broken one aborts, which the
// fuzzer reports as a finding.
#pragma once

#include <cstddef>
#include <cstdint>

// The analyser's option parser on the input split at NUL bytes into
// arguments, and the files the job would write.
void fuzz_analyse_options(const std::uint8_t* data, std::size_t size);

// The category reader (-K) on the input as a file: every word and category
// it takes fits a table cell, and no word is taken twice, whatever its case.
void fuzz_category_reader(const std::uint8_t* data, std::size_t size);

// The word-list reader (-W) likewise.
void fuzz_word_list_reader(const std::uint8_t* data, std::size_t size);

// The statistics-line splitter, on the input as a line and on a line printed
// by the statistics format from values the input spells (ten 8-byte fields):
// a line read as statistics prints again as itself (but for blanks before
// and after it); a printed line is never passed over, and is read whenever
// its fields fit their widths, indented or not, or is doubtful.
void fuzz_statistics_line(const std::uint8_t* data, std::size_t size);

// SVG text of the input: well-formed UTF-8 with no character XML cannot
// carry and no markup but the entities it writes.
void fuzz_svg_text(const std::uint8_t* data, std::size_t size);

// Table cells: the input read as a vectors file and written as the vectors
// table; every row holds as many cells as the header, none that a cell
// cannot hold, and every number reads back as the value it was read as.
void fuzz_table_cells(const std::uint8_t* data, std::size_t size);

// The log reader behind -R and the capture reader, on the input as a run's
// log and as the captured output of that run: the run's row never ends the
// job but for a NUL, and holds one cell per column, none that a cell cannot
// hold.
void fuzz_run_log(const std::uint8_t* data, std::size_t size);
