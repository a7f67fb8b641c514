// Text in a picture is well-formed XML whatever bytes the words hold.
#include "analyse/outputs/svg.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string fffd = "\xEF\xBF\xBD";

}  // namespace

TEST(SvgText, EscapesMarkupAndReplacesWhatXmlCannotCarry) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"kaas", "kaas"},
        {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {"\x01\t\x1F\x7F", fffd + fffd + fffd + fffd},
        {"\xC2\x85", fffd},                        // C1 control NEL
        {"\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},  // U+FFFE, U+FFFF
        {"\xE9t\xE9", fffd + "t" + fffd},           // Latin-1, not UTF-8
        {"\x80", fffd},                             // stray continuation byte
        {"\xC0\xAF", fffd + fffd},                  // overlong "/"
        {"\xED\xA0\x80", fffd + fffd + fffd},       // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
        {"\xE2\x82", fffd + fffd},                  // cut off
        {"\xF0\x9F\x98", fffd + fffd + fffd},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.escaped, svg_text(c.text)) << c.text;
}
