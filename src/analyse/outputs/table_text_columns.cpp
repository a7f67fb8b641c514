/*
 * Keeps one fixed list of which columns of which tables hold text, and writes it out in two
 * notations, Markdown and roff. Both writers walk the same list in the same order, so a row added
 * or moved there changes both outputs together.
 */
#include "analyse/outputs/table_text_columns.h"

const std::vector<TableText>& table_text_columns() {
    // Built at the first call and kept until the program ends, so the reference stays valid for
    // callers. A table name alone is no key: "categorieen" stands under both "-t" and "-t -u".
    static const std::vector<TableText> tables = {
        {"-t", "slots", {"run", "seed", "input", "target", "decoded"}},
        {"-t", "woorden", {"run", "seed", "word"}},
        {"-t", "runs", {"run", "seed"}},
        {"-t", "categorieen", {"run", "seed", "target_category", "decoded_category"}},
        {"-t -u", "tussenstanden", {"run", "seed"}},
        {"-t -u", "categorieen", {"run", "seed", "target_category", "decoded_category"}},
        {"-c", "linkage", {"run", "seed"}},
        {"-c", "clusters", {"run", "seed", "word", "category"}},
        {"-c", "neighbours", {"run", "seed", "word", "neighbour"}},
        {"-c", "scores", {"run", "seed", "linkage"}},
        {"-c", "overeenstemming", {"run_a", "seed_a", "run_b", "seed_b"}},
        {"-c -K -u", "tussenstanden", {"run", "seed", "linkage"}},
        {"-k", "curve", {"capture"}},
        {"-d", "vectoren", {"run", "seed", "word"}},
        {"-j", "projectie", {"run", "seed", "word", "category"}},
        {"-j", "assen", {"run", "seed", "source", "method"}},
        {"-R", "runs", {"run", "seed", "p", "w", "l", "einde"}},
        {"-H", "verborgen", {"name", "input"}},
        {"-H", "verborgen-woorden", {"word"}},
    };
    return tables;
}

std::string text_columns_markdown() {
    std::string text = "| table | text columns |\n|---|---|\n";
    for (const TableText& table : table_text_columns()) {
        text += std::string("| `") + table.job + "`: `BASE-" + table.table + ".tsv` |";
        // The separator goes before a column, not after it, so no comma trails: "woorden" ends in
        // "| `run`, `seed`, `word` |".
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            text += std::string(c == 0 ? " `" : ", `") + table.columns[c] + "`";
        text += " |\n";
    }
    return text;
}

namespace {

// Text for roff: its minus signs as "\-".
std::string roff(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // Only the minus sign is escaped: "-t -u" becomes "\-t \-u". A backslash in a name would
        // pass through unchanged and be read by roff as an escape.
        if (c == '-') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string text_columns_roff() {
    std::string text = ".nf\n.RS\n";
    for (const TableText& table : table_text_columns()) {
        std::string line = std::string(table.job) + "  base-" + table.table + ".tsv ";
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            line += std::string(c == 0 ? " " : ", ") + table.columns[c];
        // Escaping the joined line covers the hyphens of the job, of "base-" and of names such as
        // "verborgen-woorden" at once.
        text += roff(line) + "\n";
    }
    return text + ".RE\n.fi\n";
}
