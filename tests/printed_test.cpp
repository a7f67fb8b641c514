// A NaN prints "-nan" whatever sign the processor gave it (x86-64 sets it for
// the NaN arithmetic makes, aarch64 does not): in printf's conversions, and in
// the statistics line, the weights, vectors and log files written from a
// network holding NaNs of both signs.
#include "base/printed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "data/net_files.h"
#include "data/result_set.h"
#include "net/network.h"
#include "run/run_state.h"
#include "support/capture.h"
#include "support/small_run.h"
#include "support/temp_dir.h"

namespace {

const double positive_nan = std::numeric_limits<double>::quiet_NaN();
const float positive_float_nan = std::numeric_limits<float>::quiet_NaN();

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

TEST(Printed, ANaNOfEitherSignPrintsAsMinusNan) {
    ASSERT_FALSE(std::signbit(positive_nan));
    for (const double nan : {positive_nan, -positive_nan,
                             std::numeric_limits<double>::signaling_NaN()}) {
        EXPECT_EQ("-nan", formatted("%f", printed(nan)));
        EXPECT_EQ("     -nan", formatted("%9.2f", printed(nan)));
        EXPECT_EQ("-nan", formatted("%g", printed(nan)));
        EXPECT_EQ("            -nan", formatted("%16f", printed(nan)));
    }
    // Every other value is left as it is.
    for (const double value : {0.0, -0.0, 1.5, -2.25e300, 0x1p-1074,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(formatted("%a", value), formatted("%a", printed(value)));
}

TEST(Printed, FilesAndTheStatisticsLineWriteEveryNaNAsMinusNan) {
    TempDir dir;
    RunState run = small_run(dir, "a / b\n", 2, 2);  // 2/2/2
    Network& net = run.network;
    net.W1[0][1] = positive_float_nan;
    net.W1[0][2] = -positive_float_nan;
    net.W2[1][1] = positive_float_nan;
    run.symbols.vectors[2][0] = positive_float_nan;
    run.symbols.vectors[3][1] = -positive_float_nan;
    run.patterns.error_table[0][0] = positive_float_nan;
    run.epoch = 3;

    const std::string line = run_captured([&] { print_epoch_stats(run); }).out;
    OutputFile weights(dir.path("x.wt"));
    write_weights(weights, net);
    weights.close();
    OutputFile vectors(dir.path("x.vec"));
    write_vectors(vectors, run.symbols);
    vectors.close();
    char program[] = "symprop", p[] = "-p", file[] = "x.pat";
    char* argv[] = {program, p, file, nullptr};
    OutputFile log(dir.path("x.log"));
    write_log(log, results_of(run, 3, argv));
    log.close();

    // "-nan" in the total, the deviation and mean of W2 and of the vectors
    // (W1's NaNs are in the bias row, which its figures leave out), in the
    // weights and vectors at the NaNs' places, and in the log's figures.
    EXPECT_EQ("     3     -nan    0.000     0   0.151    -nan  -0.071    -nan    -nan    -nan\n",
              line);
    const std::string wt = dir.read("x.wt"), vec = dir.read("x.vec"), text = dir.read("x.log");
    for (const std::string& written : {line, wt, vec, text}) {
        EXPECT_EQ(std::string::npos, written.find(" nan")) << written;
        EXPECT_NE(std::string::npos, written.find("-nan")) << written;
    }
    EXPECT_NE(std::string::npos,
              wt.find("# In [0] -> Hidden [1, 2] :\n            -nan\n            -nan\n"))
        << wt;
    EXPECT_NE(std::string::npos, text.find("  Totaal:                   -nan\n")) << text;
}
