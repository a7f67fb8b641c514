// Every input kept in the fuzzers' corpora, replayed through the same entry
// points: each ends normally or through a fault report, never otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analyse_inputs.h"
#include "fuzz_inputs.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

void replay(const std::string& corpus, void (*entry)(const std::uint8_t*, std::size_t)) {
    // The entries write their files in a directory of their own under
    // $TMPDIR, which a child that exits without cleaning up leaves behind:
    // here it is inside one the test removes.
    const TempDir scratch;
    int inputs = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(FUZZ_CORPUS_DIR) + "/" + corpus)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        const Outcome outcome = run_captured(
            [&] {
                setenv("TMPDIR", scratch.path().c_str(), 1);
                entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            });
        EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << file.path() << "\n"
                                                                << outcome.err;
        EXPECT_TRUE(outcome.status == 0 || outcome.err.rfind("\nError symprop: ", 0) == 0)
            << file.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace

TEST(FuzzCorpus, PatternReader) {
    replay("pattern_reader", fuzz_pattern_reader);
}
TEST(FuzzCorpus, WeightsReader) {
    replay("weights_reader", fuzz_weights_reader);
}
TEST(FuzzCorpus, VectorsReader) {
    replay("vectors_reader", fuzz_vectors_reader);
}
TEST(FuzzCorpus, OptionParser) {
    replay("option_parser", fuzz_option_parser);
}
TEST(FuzzCorpus, AnalyseOptions) {
    replay("analyse_options", fuzz_analyse_options);
}
TEST(FuzzCorpus, CategoryReader) {
    replay("category_reader", fuzz_category_reader);
}
TEST(FuzzCorpus, WordListReader) {
    replay("word_list_reader", fuzz_word_list_reader);
}
TEST(FuzzCorpus, StatisticsLine) {
    replay("statistics_line", fuzz_statistics_line);
}
TEST(FuzzCorpus, SvgText) {
    replay("svg_text", fuzz_svg_text);
}
TEST(FuzzCorpus, TableCells) {
    replay("table_cells", fuzz_table_cells);
}
TEST(FuzzCorpus, RunLog) {
    replay("run_log", fuzz_run_log);
}
