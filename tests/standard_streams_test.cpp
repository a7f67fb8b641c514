// The standard streams: lost output reported, closed descriptors reopened.
#include "base/standard_streams.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/capture.h"
#include "support/temp_dir.h"

TEST(StandardOutput, ALostWriteIsReportedAndAClosedDescriptorIsReopened) {
    const Outcome full = run_captured([] {
        dup2(open("/dev/full", O_WRONLY), 1);
        std::printf("weg");
        finish_standard_output();
    });
    EXPECT_EQ(1, full.status);
    EXPECT_EQ(report("Kan de uitvoer niet schrijven: No space left on device"), full.err);

    const Outcome fine = run_captured([] {
        std::printf("alles");
        finish_standard_output();
    });
    EXPECT_EQ(0, fine.status);
    EXPECT_EQ("alles", fine.out);

    TempDir dir;
    const std::string name = dir.path("f");
    const Outcome reopened = run_captured([&] {
        close(0);
        close(1);
        reopen_closed_standard_streams();
        // The new file takes neither of their places (descriptors the test
        // runner left open may come before it).
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0666);
        std::fprintf(stderr, "%d %d %d", fd > 2, fcntl(0, F_GETFD) != -1, fcntl(1, F_GETFD) != -1);
    });
    EXPECT_EQ("1 1 1", reopened.err);
}
