// The one list of the tables' text columns against the README's table and
// the man page's list, which must hold it exactly (the interop test reads
// every table by the README's); and the list against itself: every table
// once, its columns once each.
#include "analyse/outputs/table_text_columns.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

std::string contents(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(TableTextColumns, TheReadmeAndTheManPageHoldTheListExactly) {
    const std::string readme = contents(README_FILE);
    const std::string man_page = contents(MAN_PAGE);
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(man_page.empty());
    const std::string table = text_columns_markdown();
    // The whole table, followed by a blank line: no row more or less.
    EXPECT_NE(std::string::npos, readme.find("\n\n" + table + "\n")) << table;
    EXPECT_NE(std::string::npos, man_page.find(text_columns_roff())) << text_columns_roff();
    // The README's table names the slots table's text columns in its recipe too.
    EXPECT_NE(std::string::npos, readme.find("| `-t`: `BASE-slots.tsv` | `run`, `seed`, `input`, "
                                             "`target`, `decoded` |\n"));
    EXPECT_NE(std::string::npos, man_page.find("\\-t  base\\-slots.tsv  run, seed, input, target, "
                                               "decoded\n"));
}

TEST(TableTextColumns, EveryTableOnceWithItsColumnsOnce) {
    std::set<std::pair<std::string, std::string>> tables;
    for (const TableText& table : table_text_columns()) {
        EXPECT_TRUE(tables.insert({table.job, table.table}).second) << table.job << table.table;
        std::set<std::string> columns(table.columns.begin(), table.columns.end());
        EXPECT_EQ(table.columns.size(), columns.size()) << table.table;
        EXPECT_FALSE(table.columns.empty()) << table.table;
    }
    // Every job that writes tables has its tables here.
    std::set<std::string> jobs;
    for (const TableText& table : table_text_columns())
        jobs.insert(table.job);
    EXPECT_EQ((std::set<std::string>{"-t", "-t -u", "-c", "-c -K -u", "-k", "-d", "-j", "-R", "-H"}),
              jobs);
}
