/*
 * Tests the text at each byte position and stops at the first character a cell cannot hold.
 */
#include "base/cell_text.h"

bool fits_in_cell(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\0' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
            byte == '\r' || (byte >= 0x1C && byte <= 0x1E))
            return false;
        // Compares whole byte sequences without decoding, so a lone 0x85 passes.
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("\xC2\x85") || rest.starts_with("\xE2\x80\xA8") ||
            rest.starts_with("\xE2\x80\xA9"))
            return false;
    }
    return true;
}
