/*
 * Checks the two sources of pattern names: the pattern's input words, and a file with a name per
 * line, where a bad file must end in status 1 and a message.
 */
#include "analyse/inputs/pattern_names.h"

#include <gtest/gtest.h>

#include "support/capture.h"
#include "support/temp_dir.h"

TEST(PatternNames, InputWordsJoinedAndMadeUniqueAsTheVectorsReadersCompare) {
    const std::vector<std::vector<std::string>> inputs = {{"de", "hond"}, {"De", "hond"}, {"!NILL"},
                                                          {"de", "hond"}, {"de_hond#2"},  {"kat"}};
    // Case is ignored when comparing, so De_hond#2 also takes de_hond#2: the fourth input moves on
    // to #3, and the fifth gets a second suffix. !NILL counts as taken before any input uses it.
    const std::vector<std::string> expected = {"de_hond",   "De_hond#2",   "!NILL#2",
                                               "de_hond#3", "de_hond#2#2", "kat"};
    EXPECT_EQ(expected, names_from_inputs(inputs));
}

TEST(PatternNames, AFileGivesANameALineForEveryPattern) {
    TempDir dir;
    // Outer blanks, the carriage return and the empty line drop out, and the last name needs no
    // newline.
    EXPECT_EQ((std::vector<std::string>{"eerste", "tweede", "Derde"}),
              read_pattern_names(dir.write("namen.txt", "  eerste\n\ntweede\t\r\nDerde"), 3));
    const struct {
        const char* text;
        long patterns;
        // Holds a %s for the file's path, which is known only inside the loop.
        const char* message;
    } refusals[] = {
        {"een\ntwee drie\n", 2, "Ongeldige naam in %s, regel 2"},
        {"een\nEEN\n", 2, "Naam EEN staat twee keer in %s"},
        {"!any\n", 1, "Naam !any staat twee keer in %s"},
        {"een\ntwee\n", 3, "%s geeft 2 namen voor 3 patronen"},
    };
    for (const auto& r : refusals) {
        const std::string file = dir.write("fout.txt", r.text);
        const Outcome outcome = run_captured([&] { read_pattern_names(file, r.patterns); });
        char message[256];
        std::snprintf(message, sizeof message, r.message, file.c_str());
        EXPECT_EQ(1, outcome.status) << r.text;
        EXPECT_EQ(report(message), outcome.err) << r.text;
    }
}
