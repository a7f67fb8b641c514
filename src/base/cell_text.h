// What text a table cell can hold.
//
// The analyser's tables are lines of cells separated by tabs. A cell cannot
// hold a tab or a line end (LF, CR), nor a character that common readers
// take for a line end: VT and FF, the separators FS, GS and RS (0x1C-0x1E),
// and in UTF-8 the next-line, line-separator and paragraph-separator
// characters (U+0085, U+2028, U+2029); nor NUL, which ends a string. Text
// that becomes a cell (a word, a category, a file name) is refused where it
// is read when it holds one of them, so that no table is ever cut or split.
// Other bytes (other control characters, Latin-1) are left as they are.
#pragma once

#include <string_view>

bool fits_in_cell(std::string_view text);
