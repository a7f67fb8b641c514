// A run named twice to a job over several runs is refused, whatever the
// path, link or pair names it by; different runs are not.
#include "analyse/jobs/runs_named_once.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/temp_dir.h"

TEST(RunsNamedOnce, ARunNamedTwiceIsRefusedNamingBoth) {
    TempDir dir;
    for (const char* file : {"a.wt", "a.vec", "b.wt", "b.vec"})
        dir.write(file, "");
    std::filesystem::create_directory(dir.path("d"));
    std::filesystem::create_directory(dir.path("e"));
    std::filesystem::create_symlink("a.vec", dir.path("link.vec"));
    std::filesystem::create_hard_link(dir.path("a.wt"), dir.path("hard.wt"));
    const std::string a_vec = dir.path("a.vec"), a_wt = dir.path("a.wt"), b_vec = dir.path("b.vec"),
                      b_wt = dir.path("b.wt");
    const struct {
        Job job;
        std::vector<std::string> weights, vectors, directories;
        std::string refusal;  // empty: accepted
    } cases[] = {
        {Job::cluster, {}, {a_vec, dir.path("./a.vec")}, {}, a_vec + " en " + dir.path("./a.vec")},
        {Job::projection,
         {},
         {b_vec, a_vec, dir.path("link.vec")},
         {},
         a_vec + " en " + dir.path("link.vec")},
        {Job::projection,
         {},
         {},
         {dir.path("d"), dir.path("e"), dir.path("d/")},
         dir.path("d") + " en " + dir.path("d/")},
        {Job::cluster,
         {},
         {},
         {dir.path("d"), dir.path("d/../d")},
         dir.path("d") + " en " + dir.path("d/../d")},
        {Job::test,
         {a_wt, b_wt, dir.path("hard.wt")},
         {a_vec, b_vec, a_vec},
         {},
         "-w " + a_wt + " -l " + a_vec + " en -w " + dir.path("hard.wt") + " -l " + a_vec},
        // One run's weights with another's vectors is another pair.
        {Job::test, {a_wt, a_wt}, {a_vec, b_vec}, {}, ""},
        {Job::cluster, {}, {a_vec, b_vec}, {}, ""},
        // Names that cannot be looked at are left to their readers.
        {Job::cluster, {}, {dir.path("weg.vec"), dir.path("weg.vec")}, {}, ""},
        // Jobs of one run at a time.
        {Job::vectors, {}, {a_vec, a_vec}, {}, ""},
    };
    for (const auto& c : cases) {
        AnalyseSettings settings;
        settings.job = c.job;
        settings.weights_files = c.weights;
        settings.vectors_files = c.vectors;
        settings.snapshot_directories = c.directories;
        const Outcome outcome = run_captured([&] { refuse_runs_named_twice(settings); });
        if (c.refusal.empty()) {
            EXPECT_EQ(0, outcome.status) << outcome.err;
            EXPECT_EQ("", outcome.err);
        } else {
            EXPECT_EQ(1, outcome.status) << c.refusal;
            EXPECT_EQ(report("Dezelfde run twee keer opgegeven: " + c.refusal), outcome.err);
        }
    }
}
