/*
 * Turns raw bytes into the form a parser or writer takes (an argument list, a file on disk, a line
 * of text, ten numbers), runs it, and checks the result against rules of its own. What a reader
 * returns is tested for cells that fit and for duplicates; what a writer produces is taken apart
 * again by a plain scan, and numbers are read back and compared. The first broken rule ends the
 * process, so later checks lean on earlier ones, such as indexing two lists together once their
 * sizes are known to agree. The entry points keep no state here between calls.
 */
#include "analyse_inputs.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analyse/inputs/captured_runs.h"
#include "analyse/inputs/curve_parser.h"
#include "analyse/inputs/word_lists.h"
#include "analyse/jobs/analyse_options.h"
#include "analyse/outputs/runs_table.h"
#include "analyse/outputs/svg.h"
#include "analyse/outputs/vectors_table.h"
#include "base/cell_text.h"
#include "data/net_files.h"
#include "data/symbols.h"
#include "input_on_disk.h"
#include "net/stats_line.h"

namespace {

// A property the input broke: a finding.
void require(bool holds, const char* property) {
    // Not an assert, so the checks stay in force in builds that define NDEBUG.
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

// `text` without the blanks before and after it.
std::string_view without_blanks_around(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    // Text of blanks alone must leave here: substr would throw on npos. Otherwise "  ab " gives
    // first 2 and last 3, hence a length of 2.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The statistics line of `point` as symprop prints it, without its line end.
std::string printed(const CurvePoint& p) {
    char line[4096];
    std::snprintf(line, sizeof line, stats_line_format.data(), p.epoch, p.total, p.highest,
                  p.above, p.dev_w1, p.dev_w2, p.mean_w1, p.mean_w2, p.dev_vec, p.mean_vec);
    std::string text = line;
    text.pop_back();
    return text;
}

}  // namespace

void fuzz_analyse_options(const std::uint8_t* data, std::size_t size) {
    FuzzedCommandLine command("symprop-analyse", data, size);
    AnalyseSettings settings;
    parse_analyse_options(settings, command.argc(), command.argv.data());
    for (const std::string& name : settings.run_outputs)
        require(fits_in_cell(name), "a capture's name fits a cell");
    files_to_write(settings);
}

void fuzz_category_reader(const std::uint8_t* data, std::size_t size) {
    const InputOnDisk input(data, size);
    const CategoryList list = read_categories(input.path());
    require(list.words.size() == list.categories.size(), "a category per word");
    // Comes before the loop, which indexes both lists with the same w.
    std::set<std::string> seen;
    for (std::size_t w = 0; w < list.words.size(); ++w) {
        require(!list.words[w].empty() && !list.categories[w].empty(), "no empty cells");
        require(fits_in_cell(list.words[w]) && fits_in_cell(list.categories[w]),
                "words and categories fit a cell");
        // insert reports false when the folded form is already in the set, so two spellings that
        // fold alike count as one word.
        require(seen.insert(folded(list.words[w])).second, "no word twice");
    }
}

void fuzz_word_list_reader(const std::uint8_t* data, std::size_t size) {
    const InputOnDisk input(data, size);
    std::set<std::string> seen;
    for (const std::string& word : read_word_list(input.path())) {
        require(!word.empty() && fits_in_cell(word), "words fit a cell");
        require(seen.insert(folded(word)).second, "no word twice");
    }
}

void fuzz_statistics_line(const std::uint8_t* data, std::size_t size) {
    // The input itself as a line: one read as statistics is one printf writes.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CurvePoint point;
    // Arbitrary text owes nothing unless it is taken as statistics. Comparing the reprinted text
    // also catches a value put in the wrong field.
    if (split_statistics_line(text, point) == StatsSplit::statistics)
        require(without_blanks_around(printed(point)) == without_blanks_around(text),
                "a line read prints as itself but for blanks before and after it");

    // A line printed from values the input spells.
    if (size < 8 * stats_field_count) return;
    std::uint64_t bits[stats_field_count];
    std::memcpy(bits, data, sizeof bits);
    // Copies the bit pattern rather than converting the number, so infinities, NaNs and subnormals
    // reach the format too.
    const auto real = [&](int f) {
        double value;
        std::memcpy(&value, &bits[f], sizeof value);
        return value;
    };
    const CurvePoint values{static_cast<long>(bits[0]), real(1), real(2),
                            static_cast<long>(bits[3]), real(4), real(5),
                            real(6), real(7), real(8), real(9)};
    const std::string line = printed(values);
    const StatsSplit split = split_statistics_line(line, point);
    require(split != StatsSplit::other, "a printed line is never passed over");
    std::size_t widths = 0;
    for (const StatsField& field : stats_fields)
        widths += static_cast<std::size_t>(field.width);
    // printf pads a field up to its width but never cuts one, so a line exactly as long as the
    // widths together has no field that overflowed. A longer line may be doubtful.
    if (line.size() == widths) require(split == StatsSplit::statistics, "a line that fits is read");
    // Compared as text, not as doubles: printing rounds, so the values read back need not equal
    // the ones printed.
    if (split == StatsSplit::statistics) require(printed(point) == line, "read as printed");
    // The same line indented and padded (the blanks counted by the input's
    // last byte): read as printed, or doubtful, or, where the blanks make it
    // another line symprop prints, as that line; never as other values.
    if (split != StatsSplit::statistics) return;
    // The remainder by 4 gives the blanks before, the next two bits those after: a last byte of 14
    // puts 2 in front (14 % 4) and 3 behind (14 / 4 % 4).
    const std::string padded =
        std::string(data[size - 1] % 4, ' ') + line + std::string(data[size - 1] / 4 % 4, ' ');
    const StatsSplit padded_split = split_statistics_line(padded, point);
    require(padded_split != StatsSplit::other, "an indented line is never passed over");
    if (padded_split == StatsSplit::statistics)
        require(printed(point) == line || printed(point) == padded,
                "an indented line read as printed");
}

void fuzz_svg_text(const std::uint8_t* data, std::size_t size) {
    const std::string text = svg_text(std::string(reinterpret_cast<const char*>(data), size));
    for (std::size_t at = 0; at < text.size();) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would compare as negative
        // and fail the first test.
        const auto byte = static_cast<unsigned char>(text[at]);
        require(byte >= 0x20 && byte != 0x7F, "no control character");
        require(byte != '<' && byte != '>' && byte != '"', "no markup");
        if (byte == '&') {
            const std::string_view rest = std::string_view(text).substr(at);
            require(rest.starts_with("&amp;") || rest.starts_with("&lt;") ||
                        rest.starts_with("&gt;") || rest.starts_with("&quot;"),
                    "only the entities written");
        }
        // Stray continuation bytes and 0xC0 or 0xC1 also get length 2 here; the next check stops
        // them before the length is used.
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        require(byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4), "a well-formed lead byte");
        // Must precede the loop below, which reads up to at + length - 1.
        require(at + length <= text.size(), "no sequence cut off");
        for (std::size_t n = 1; n < length; ++n) {
            const auto next = static_cast<unsigned char>(text[at + n]);
            require(next >= 0x80 && next <= 0xBF, "well-formed continuation bytes");
        }
        // U+0080 to U+009F are encoded as 0xC2 and a byte below 0xA0: C2 85 is refused, C2 A0
        // passes.
        if (byte == 0xC2) {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            require(next >= 0xA0, "no C1 control character");
        }
        at += length;
    }
}

void fuzz_table_cells(const std::uint8_t* data, std::size_t size) {
    const InputOnDisk input(data, size);
    const SymbolTable symbols = load_vector_table(input.path());
    const std::string run = "rolle000\t7";  // a run's base and seed
    const std::string table = vectors_table(symbols, &run, true);
    // The tab inside `run` makes it two cells, and one more precedes the numbers, so vectors of 4
    // columns give 7 cells.
    const std::size_t cells = 3 + static_cast<std::size_t>(symbols.vectors.columns);
    std::size_t row_start = 0;
    long row = -1;  // the header first
    while (row_start < table.size()) {
        const std::size_t row_end = table.find('\n', row_start);
        require(row_end != std::string::npos, "every row ends in a line end");
        const std::string_view line = std::string_view(table).substr(row_start, row_end - row_start);
        std::vector<std::string_view> fields;
        // Leaves only by the break, after the last field is stored, so empty cells count too: "a",
        // two tabs and "b" make three fields.
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        require(fields.size() == cells, "as many cells as the header");
        for (std::string_view field : fields)
            require(fits_in_cell(field), "no cell holds what a cell cannot");
        if (row >= 0) {
            for (long c = 0; c < symbols.vectors.columns; ++c) {
                const std::string_view number = fields[3 + static_cast<std::size_t>(c)];
                float back = 0;
                // The whole cell must be consumed and the float must match exactly, so too few
                // printed digits would show here. A NaN, unequal to itself, would count as broken.
                const auto [end, error] =
                    std::from_chars(number.data(), number.data() + number.size(), back);
                require(error == std::errc() && end == number.data() + number.size() &&
                            back == symbols.vectors[row][c],
                        "numbers read back as the values");
            }
        }
        ++row;
        row_start = row_end + 1;
    }
    // Starting at -1 cancels the header: a header and three symbols end at 3.
    require(row == symbol_count(symbols), "a row per symbol");
}

void fuzz_run_log(const std::uint8_t* data, std::size_t size) {
    const InputOnDisk log(data, size, "zinne000.log");
    const std::vector<CapturedRun> captures = read_captured_runs(log.path());
    // Points into `captures`, which must stay unchanged while it is used; null stands for a log
    // without a captured run.
    const CapturedRun* capture = captures.empty() ? nullptr : &captures.front();
    const std::string row = runs_table_row(log.path(), capture);
    const std::string header = runs_table_header();
    // Needed before the loop, which takes the last character as the end of the last cell.
    require(!row.empty() && row.back() == '\n', "a row ends its line");
    std::size_t cells = 0;
    std::size_t start = 0;
    while (start < row.size()) {
        // With no tab left, find gives npos and min picks the final newline. For "a", tab, "b",
        // newline the ends are 1 and 3, and start reaches 4, the size, after two cells.
        const std::size_t end = std::min(row.find('\t', start), row.size() - 1);
        require(fits_in_cell(row.substr(start, end - start)), "every cell fits a cell");
        ++cells;
        start = end + 1;
    }
    // Columns are one more than the header's tabs, so an empty last cell still has to be there.
    require(cells == static_cast<std::size_t>(std::count(header.begin(), header.end(), '\t')) + 1,
            "a cell per column");
}
