// Reading a captured training run: its statistics lines (net/stats_line.h)
// told apart from everything else it printed, and split into their fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One statistics line.
struct CurvePoint {
    long epoch = 0;
    double total = 0, highest = 0;
    long above = 0;
    double dev_w1 = 0, dev_w2 = 0, mean_w1 = 0, mean_w2 = 0, dev_vec = 0, mean_vec = 0;
};

// What a piece of captured output is: no statistics line (not in the line's
// shape: blanks, digits, minus signs, and a point or the word inf or nan for
// each real field), a statistics line split in exactly one way, or one that
// could be split in no way or in more than one.
enum class StatsSplit { other, statistics, doubtful };

// Splits `text` (a line without its line end) by the fields of the
// statistics line (net/stats_line.h); fills `point` when it is one. A field
// is taken only as printf writes it, of any number of digits, inf and nan
// included, so that every line symprop prints is read as printed (the values
// read print the same line) unless it splits in more than one way. A line
// with blanks before or after it beyond symprop's own (an indented capture)
// is read as the line it is without them, the epoch right-aligned in its
// field, when that is one way only: its values print it but for those blanks.
StatsSplit split_statistics_line(std::string_view text, CurvePoint& point);

// Every statistics line of a captured run, in order. Header lines, the
// summary, notices, progress counters (overwritten by carriage returns) and
// bells are passed over. "Statistiekregel niet eenduidig te lezen in %s,
// regel %li" for a doubtful one; "Geen statistiekregels gevonden in %s" when
// there is none.
std::vector<CurvePoint> read_learning_curve(const std::string& name);
// The same, and in `tolerance` the -q of the last run summary that gives
// one (" Quit:          Max fout < 0.050000 of ..."); unchanged without.
std::vector<CurvePoint> read_learning_curve(const std::string& name,
                                            std::optional<double>& tolerance);

// The tolerance a run summary's quit line gives, nothing for another line.
std::optional<double> summary_tolerance(std::string_view text);
