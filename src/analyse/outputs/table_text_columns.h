// The columns of every table that hold text: what a reader names as text
// (pandas' dtype=str, R's colClasses "character") to get every cell back as
// written, a word such as 007, 1e5 or NA included. Every other column holds
// numbers, or nothing where a row has no such figure. The README's table of
// them and the man page's list are written from this one (a test holds them
// to it), and the interop test reads every table by the README's.
#pragma once

#include <string>
#include <vector>

struct TableText {
    const char* job;    // as the README names it: "-t", "-t -u", "-c -K -u", ...
    const char* table;  // the name after "<base>-", "slots"
    std::vector<const char*> columns;  // in the order of the table
};

// Every table of every job, in the order of the man page's TABLES.
const std::vector<TableText>& table_text_columns();

// The README's table: "| table | text columns |", its rule, and a line
// "| `-t`: `BASE-slots.tsv` | `run`, `seed`, ... |" per table.
std::string text_columns_markdown();

// The man page's list: a line "-t  base-slots.tsv  run, seed, ..." per
// table in roff (no-fill, the minus signs escaped).
std::string text_columns_roff();
