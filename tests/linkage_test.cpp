// Hierarchical clustering: the four linkages on points whose tree is known by
// hand, against a plain clustering from the definitions on random points,
// valid trees under exact ties, the stated order of ties and cuts, and
// the refusal of a size that cannot fit before anything is allocated.
#include "analyse/measures/linkage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analyse/jobs/cluster_job.h"
#include "analyse/measures/dendrogram.h"
#include "analyse/outputs/dendrogram_text.h"
#include "support/address_limit.h"
#include "support/capture.h"
#include "support/temp_dir.h"

namespace {

struct Expected {
    long left, right;  // scipy's order: left < right
    double distance;
    long size;
};

void expect_merges(const std::vector<Expected>& expected, const Dendrogram& tree,
                   const char* method) {
    ASSERT_EQ(expected.size(), tree.merges.size()) << method;
    for (std::size_t m = 0; m < expected.size(); ++m) {
        const Merge& merge = tree.merges[m];
        EXPECT_EQ(expected[m].left, std::min(merge.left, merge.right)) << method << " " << m;
        EXPECT_EQ(expected[m].right, std::max(merge.left, merge.right)) << method << " " << m;
        EXPECT_DOUBLE_EQ(expected[m].distance, merge.distance) << method << " " << m;
        EXPECT_EQ(expected[m].size, merge.size) << method << " " << m;
    }
}

// The linkage distance of two clusters by its definition, from their
// members' points: the least, largest or mean distance between them, or for
// Ward sqrt(2 |X| |Y| / (|X| + |Y|)) times the distance of their centroids.
double defined_linkage(const std::vector<std::vector<double>>& points, const std::vector<long>& x,
                       const std::vector<long>& y, Linkage method) {
    const auto distance = [&](long a, long b) {
        double sum = 0;
        for (std::size_t c = 0; c < points[a].size(); ++c)
            sum += (points[a][c] - points[b][c]) * (points[a][c] - points[b][c]);
        return std::sqrt(sum);
    };
    if (method == Linkage::ward) {
        double sum = 0;
        for (std::size_t c = 0; c < points[0].size(); ++c) {
            double cx = 0, cy = 0;
            for (long i : x)
                cx += points[i][c];
            for (long j : y)
                cy += points[j][c];
            const double difference = cx / x.size() - cy / y.size();
            sum += difference * difference;
        }
        const double nx = x.size(), ny = y.size();
        return std::sqrt(2 * nx * ny / (nx + ny)) * std::sqrt(sum);
    }
    double total = 0, smallest = INFINITY, largest = 0;
    for (long i : x) {
        for (long j : y) {
            total += distance(i, j);
            smallest = std::min(smallest, distance(i, j));
            largest = std::max(largest, distance(i, j));
        }
    }
    if (method == Linkage::single) return smallest;
    if (method == Linkage::complete) return largest;
    return total / (x.size() * y.size());
}

// The clustering from the definitions: every step measures every pair of
// clusters from their members and joins the closest pair. O(n^3), no updates.
std::vector<Expected> plain_clustering(const std::vector<std::vector<double>>& points,
                                       Linkage method) {
    const long n = static_cast<long>(points.size());
    std::vector<std::vector<long>> members;
    std::vector<long> alive;
    for (long i = 0; i < n; ++i) {
        members.push_back({i});
        alive.push_back(i);
    }
    std::vector<Expected> merges;
    while (alive.size() > 1) {
        std::size_t best_x = 0, best_y = 1;
        double best = INFINITY;
        for (std::size_t x = 0; x < alive.size(); ++x) {
            for (std::size_t y = x + 1; y < alive.size(); ++y) {
                const double d =
                    defined_linkage(points, members[alive[x]], members[alive[y]], method);
                if (d < best) best = d, best_x = x, best_y = y;
            }
        }
        const long a = alive[best_x], b = alive[best_y];
        std::vector<long> joined = members[a];
        joined.insert(joined.end(), members[b].begin(), members[b].end());
        merges.push_back({std::min(a, b), std::max(a, b), best, static_cast<long>(joined.size())});
        members.push_back(joined);
        alive.erase(alive.begin() + static_cast<long>(best_y));
        alive[best_x] = n + static_cast<long>(merges.size()) - 1;
    }
    return merges;
}

// Whether `tree` is a tree of `method` on `points`: every merge joins two
// clusters that exist at that step (scipy's numbering, each cluster used
// once), its height is the recomputed distance of the two, and no other pair
// of clusters at that step is closer. Heights agree to 1e-12 relative.
void expect_valid_tree(const std::vector<std::vector<double>>& points, const Dendrogram& tree,
                       Linkage method, const std::string& label) {
    const long n = static_cast<long>(points.size());
    ASSERT_EQ(static_cast<std::size_t>(n - 1), tree.merges.size()) << label;
    std::vector<std::vector<long>> members;
    std::vector<long> alive;
    for (long i = 0; i < n; ++i) {
        members.push_back({i});
        alive.push_back(i);
    }
    const auto close = [](double a, double b) {
        return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
    };
    for (std::size_t m = 0; m < tree.merges.size(); ++m) {
        const Merge& merge = tree.merges[m];
        const auto left = std::find(alive.begin(), alive.end(), merge.left);
        const auto right = std::find(alive.begin(), alive.end(), merge.right);
        ASSERT_TRUE(left != alive.end() && right != alive.end() && left != right)
            << label << " merge " << m << " joins a cluster that is gone";
        const double height =
            defined_linkage(points, members[merge.left], members[merge.right], method);
        EXPECT_TRUE(close(height, merge.distance))
            << label << " merge " << m << ": height " << merge.distance << ", distance " << height;
        for (std::size_t a = 0; a < alive.size(); ++a) {
            for (std::size_t b = a + 1; b < alive.size(); ++b) {
                const double d = defined_linkage(points, members[alive[a]], members[alive[b]], method);
                EXPECT_FALSE(d < height && !close(d, height))
                    << label << " merge " << m << " at " << height << " while clusters "
                    << alive[a] << " and " << alive[b] << " are at " << d;
            }
        }
        std::vector<long> joined = members[merge.left];
        joined.insert(joined.end(), members[merge.right].begin(), members[merge.right].end());
        EXPECT_EQ(static_cast<long>(joined.size()), merge.size) << label << " merge " << m;
        members.push_back(joined);
        alive.erase(std::find(alive.begin(), alive.end(), merge.left));
        alive.erase(std::find(alive.begin(), alive.end(), merge.right));
        alive.push_back(n + static_cast<long>(m));
    }
}

}  // namespace

TEST(Linkage, TheFourMethodsBuildTheTreesWorkedOutByHand) {
    // Five points on a line: 0, 2, 3, 6, 10. All start by joining 2 and 3
    // (cluster 5) at 1, then 0 joins them (cluster 6): single linkage at
    // min(2, 3) = 2, complete at max(2, 3) = 3, average at 2.5, Ward at
    // sqrt(2 * 1 * 2 / 3) * (2.5 - 0) between 0 and the centroid 2.5.
    const std::vector<std::string> names = {"p0", "p2", "p3", "p6", "p10"};
    const std::vector<std::vector<double>> points = {{0}, {2}, {3}, {6}, {10}};
    // Single: 6 reaches {0 2 3} at 6 - 3 = 3, before 6 and 10 at 4.
    expect_merges({{1, 2, 1, 2}, {0, 5, 2, 3}, {3, 6, 3, 4}, {4, 7, 4, 5}},
                  build_dendrogram(names, points, Linkage::single), "single");
    // Complete: {0 2 3} to 6 is 6 - 0 = 6, so 6 and 10 join at 4; the two
    // halves at 10 - 0 = 10.
    expect_merges({{1, 2, 1, 2}, {0, 5, 3, 3}, {3, 4, 4, 2}, {6, 7, 10, 5}},
                  build_dendrogram(names, points, Linkage::complete), "complete");
    // Average: {0 2 3} to 6 is (6 + 4 + 3) / 3 > 4; the halves at
    // (6 + 10 + 4 + 8 + 3 + 7) / 6.
    expect_merges({{1, 2, 1, 2}, {0, 5, 2.5, 3}, {3, 4, 4, 2}, {6, 7, 38.0 / 6, 5}},
                  build_dendrogram(names, points, Linkage::average), "average");
    // Ward: {0 2 3} (centroid 5/3) to 6 is sqrt(2 * 3 / 4) * 13/3 > 4; the
    // halves (centroid 8) at sqrt(2 * 3 * 2 / 5) * (8 - 5/3).
    expect_merges({{1, 2, 1, 2},
                   {0, 5, std::sqrt(4.0 / 3) * 2.5, 3},
                   {3, 4, 4, 2},
                   {6, 7, std::sqrt(2.4) * 19 / 3, 5}},
                  build_dendrogram(names, points, Linkage::ward), "ward");
}

TEST(Linkage, MatchesTheClusteringFromTheDefinitionsOnRandomPoints) {
    // 40 points in 3 dimensions from a fixed linear congruential sequence.
    unsigned long state = 12345;
    const auto next = [&state] {
        state = (state * 1103515245 + 12345) % 2147483648UL;
        return static_cast<double>(state) / 2147483648.0;
    };
    std::vector<std::vector<double>> points(40);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {next(), next(), next()};
        names.push_back("w" + std::to_string(i));
    }
    for (Linkage method : {Linkage::average, Linkage::complete, Linkage::single, Linkage::ward}) {
        const std::vector<Expected> expected = plain_clustering(points, method);
        const Dendrogram tree = build_dendrogram(names, points, method);
        ASSERT_EQ(expected.size(), tree.merges.size());
        for (std::size_t m = 0; m < expected.size(); ++m) {
            const Merge& merge = tree.merges[m];
            EXPECT_EQ(expected[m].left, std::min(merge.left, merge.right)) << m;
            EXPECT_EQ(expected[m].right, std::max(merge.left, merge.right)) << m;
            EXPECT_NEAR(expected[m].distance, merge.distance, 1e-12) << m;
            EXPECT_EQ(expected[m].size, merge.size) << m;
        }
        // Not trivially alike: the methods give different trees here.
        if (method != Linkage::average) {
            EXPECT_NE(plain_clustering(points, Linkage::average)[30].distance,
                      expected[30].distance);
        }
    }
}

TEST(Linkage, UnderExactTiesSingleLinkageJoinsAClosestPair) {
    // 0 and 2 are 1 apart, 1 and 2 are 1 apart, 0 and 1 are 2 apart. The
    // first merge must join 2 with 0 or 1 at 1, never 0 with 1; of the two
    // pairs scipy takes 0 and 2, and the cut into two keeps 0 and 1 apart.
    const std::vector<std::string> names = {"a", "b", "c"};
    const std::vector<std::vector<double>> points = {{0}, {2}, {1}};
    expect_merges({{0, 2, 1, 2}, {1, 3, 1, 3}}, build_dendrogram(names, points, Linkage::single),
                  "single");
    expect_merges({{0, 2, 1, 2}, {1, 3, 2, 3}},
                  build_dendrogram(names, points, Linkage::complete), "complete");
    expect_merges({{0, 2, 1, 2}, {1, 3, 1.5, 3}},
                  build_dendrogram(names, points, Linkage::average), "average");
    expect_merges({{0, 2, 1, 2}, {1, 3, std::sqrt(3.0), 3}},
                  build_dendrogram(names, points, Linkage::ward), "ward");
    const std::vector<long> cut = cut_tree(build_dendrogram(names, points, Linkage::single), 2);
    EXPECT_NE(cut[0], cut[1]);
}

TEST(Linkage, OfEquallyNearPointsTheFirstJoinsFirst) {
    // midden is 1 from rechts and from links, which are 2 apart: every
    // method joins midden with rechts, the first of the two, then links, as
    // scipy's linkage does on these points.
    const std::vector<std::string> names = {"midden", "rechts", "links"};
    const std::vector<std::vector<double>> points = {{0, 0}, {1, 0}, {-1, 0}};
    expect_merges({{0, 1, 1, 2}, {2, 3, 1, 3}}, build_dendrogram(names, points, Linkage::single),
                  "single");
    expect_merges({{0, 1, 1, 2}, {2, 3, 2, 3}},
                  build_dendrogram(names, points, Linkage::complete), "complete");
    expect_merges({{0, 1, 1, 2}, {2, 3, 1.5, 3}},
                  build_dendrogram(names, points, Linkage::average), "average");
    expect_merges({{0, 1, 1, 2}, {2, 3, std::sqrt(3.0), 3}},
                  build_dendrogram(names, points, Linkage::ward), "ward");
}

TEST(Linkage, MergesOfOneHeightAndTheCutKeepTheStatedOrder) {
    // Four points 1 apart on a line. Single linkage: the spanning tree from
    // the first point takes 1, 2, 3 in turn, every merge at 1; the cut into
    // two keeps the first two of them, {0 1 2} {3}. Average linkage: {0 1},
    // then {2 3} (1 against the pair's 1.5), then both.
    const std::vector<std::string> names = {"a", "b", "c", "d"};
    const std::vector<std::vector<double>> points = {{0}, {1}, {2}, {3}};
    const Dendrogram single = build_dendrogram(names, points, Linkage::single);
    expect_merges({{0, 1, 1, 2}, {2, 4, 1, 3}, {3, 5, 1, 4}}, single, "single");
    EXPECT_EQ((std::vector<long>{1, 1, 1, 2}), cut_tree(single, 2));
    const Dendrogram average = build_dendrogram(names, points, Linkage::average);
    expect_merges({{0, 1, 1, 2}, {2, 3, 1, 2}, {4, 5, 2, 4}}, average, "average");
    EXPECT_EQ((std::vector<long>{1, 1, 2, 2}), cut_tree(average, 2));

    // Ward on six words of a 1/8 grid (the man page's example): after
    // {w02 w04}, w03 with them and {w00 w05}, w01 is as near to
    // {w02 w03 w04} as to {w00 w05}, and the two unions as near to each
    // other: Ward's squared height 17/96 exactly for all three. The chain
    // joins w01 with {w02 w03 w04} first, so the cut into two is
    // {w00 w05} {w01 w02 w03 w04}. (scipy, whose heights from unsquared
    // distances differ in the last bit, joins w01 with {w00 w05}.)
    const std::vector<std::string> six = {"w00", "w01", "w02", "w03", "w04", "w05"};
    const std::vector<std::vector<double>> grid = {{0.25, 0.125}, {0, 0},        {0.125, 0.25},
                                                   {0, 0.375},    {0.125, 0.375}, {0.375, 0.25}};
    const Dendrogram ward = build_dendrogram(six, grid, Linkage::ward);
    ASSERT_EQ(5u, ward.merges.size());
    const long joined[][2] = {{2, 4}, {3, 6}, {0, 5}, {1, 7}, {8, 9}};
    for (std::size_t m = 0; m < 5; ++m) {
        EXPECT_EQ(joined[m][0], std::min(ward.merges[m].left, ward.merges[m].right)) << m;
        EXPECT_EQ(joined[m][1], std::max(ward.merges[m].left, ward.merges[m].right)) << m;
    }
    for (std::size_t m = 3; m < 5; ++m)
        EXPECT_NEAR(std::sqrt(17.0 / 96), ward.merges[m].distance, 1e-15) << m;
    EXPECT_EQ((std::vector<long>{1, 2, 2, 2, 2, 1}), cut_tree(ward, 2));
}

TEST(Linkage, OnALatticeWithDuplicatePointsEveryMethodGivesAValidTree) {
    // Points on a 4 x 4 grid, many of them twice or more: ties at every
    // height, between points and between clusters.
    unsigned long state = 2024;
    const auto next = [&state] {
        state = (state * 1103515245 + 12345) % 2147483648UL;
        return static_cast<double>((state >> 16) % 4);
    };
    for (long n : {3L, 8L, 30L, 60L}) {
        std::vector<std::vector<double>> points(n);
        std::vector<std::string> names;
        for (long i = 0; i < n; ++i) {
            points[i] = {next(), next()};
            names.push_back("w" + std::to_string(i));
        }
        for (Linkage method :
             {Linkage::average, Linkage::complete, Linkage::single, Linkage::ward}) {
            const std::string label =
                std::string(linkage_keyword(method)) + " n=" + std::to_string(n);
            expect_valid_tree(points, build_dendrogram(names, points, method), method, label);
        }
    }
}

TEST(Linkage, ASizeThatCannotFitIsRefusedBeforeAnyAllocation) {
    // 100000 words: 100000 * 99999 / 2 distances of 8 bytes, and 64 bytes a word.
    const Outcome refused = run_captured([] { check_linkage_size(100000, 1UL << 30); });
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ(report("Te veel woorden om te clusteren: 100000 woorden vragen 38153 MB voor hun "
                     "onderlinge afstanden, er is 1024 MB vrij"),
              refused.err);
    EXPECT_EQ(0, run_captured([] { check_linkage_size(1000, 1UL << 30); }).status);
}

#if defined(__SANITIZE_ADDRESS__)
#define SYMPROP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SYMPROP_ADDRESS_SANITIZER 1
#endif
#endif

TEST(ClusterJob, RefusesTooManyWordsForTheMemoryBeforeAllocating) {
#ifdef SYMPROP_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator does not run under an address-space limit";
#else
    if (!address_limit_enforced()) GTEST_SKIP() << address_limit_ignored;
    // 6000 words need 144 MB of distances; the address space is held to 64 MB
    // more than the process has. Allocating first would end in "Out of memory".
    TempDir dir;
    std::string text = "1\n!NILL\n0.05\n!ANY\n0.5\n";
    for (int w = 0; w < 6000; ++w)
        text += "w" + std::to_string(w) + "\n" + std::to_string(w % 97 / 97.0) + "\n";
    dir.write("veel.vec", text);
    AnalyseSettings settings;
    settings.job = Job::cluster;
    settings.vectors_files = {dir.path("veel.vec")};
    const Outcome outcome = run_captured([&] {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlimit limit = {static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (64L << 20)),
                              RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        run_cluster_job(settings);
    });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(0u, outcome.err.find("\nError symprop: Te veel woorden om te clusteren: 6000 "
                                   "woorden vragen 138 MB voor hun onderlinge afstanden, er is "))
        << outcome.err;
    EXPECT_EQ("", outcome.out);
#endif
}
