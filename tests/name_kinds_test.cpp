// What publishing finds under a name: files, links, FIFOs, descriptor names and
// directories.
#include "base/name_kinds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

TEST(NameKind, TellsWhatPublishingFindsUnderAName) {
    TempDir dir;
    dir.write("f", "");
    ASSERT_EQ(0, mkfifo(dir.path("p").c_str(), 0600));
    std::filesystem::create_directory(dir.path("d"));
    // The link targets are relative, so they resolve from the directory of the link and not from
    // where the test runs. The target of los does not exist, yet the name is expected as file, not
    // free: the link itself already occupies it.
    ASSERT_EQ(0, symlink("f", dir.path("naar-f").c_str()));
    ASSERT_EQ(0, symlink("p", dir.path("naar-p").c_str()));
    ASSERT_EQ(0, symlink("d", dir.path("naar-d").c_str()));
    ASSERT_EQ(0, symlink("nergens", dir.path("los").c_str()));
    // Descriptor names count as device whatever they lead to, so these cases hold even when the
    // output of the test is redirected to a regular file.
    const struct {
        std::string name;
        NameKind kind;
    } cases[] = {
        {dir.path("nieuw"), NameKind::free},      {dir.path("f"), NameKind::file},
        {dir.path("naar-f"), NameKind::file},     {dir.path("los"), NameKind::file},
        {dir.path("p"), NameKind::device},        {dir.path("naar-p"), NameKind::device},
        {"/proc/self/fd/1", NameKind::device},    {"/dev/fd/2", NameKind::device},
        {"/dev/stdout", NameKind::device},
        {dir.path("d"), NameKind::directory},     {dir.path("naar-d"), NameKind::directory},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(name_kind(c.name))) << c.name;
}
