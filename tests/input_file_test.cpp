// Reading lines: line ends, byte-order marks and line numbers.
#include "base/input_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// The lines of `name` as read_line() gives them, each closed by "|".
std::string lines_of(const std::string& name) {
    InputFile file(name);
    std::string text, line;
    while (file.read_line(line))
        text += line + "|" + std::to_string(file.line_number()) + "|";
    return text;
}

}  // namespace

TEST(InputFile, SkipsAByteOrderMarkAtTheStartOnlyAndCountsLines) {
    TempDir dir;
    const struct {
        const char* text;
        const char* lines;
    } cases[] = {
        {"\xEF\xBB\xBF# kop\r\na\n", "# kop\n|1|a\n|2|"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\n\xEF\xBB\xBF", "\n|1|\xEF\xBB\xBF|2|"},
        {"\xEF\xBB", "\xEF\xBB|1|"},
        {"x\xEF\xBB\xBF\n", "x\xEF\xBB\xBF\n|1|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lines, lines_of(dir.write("f.txt", c.text))) << c.text;
}
