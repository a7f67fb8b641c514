/*
 * Checks how a short program name is cut from the invocation path and how a fatal error is
 * reported under that name. Because fatal ends the process, the tests that reach it run inside
 * run_captured, which hands back the exit status and the text of both output streams. A failed
 * allocation has to come out in the same form, as a report with exit status 1.
 */
#include "base/report.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>
#include <cstdio>
#include <new>

#include "support/address_limit.h"
#include "support/capture.h"

TEST(ProgramName, TakesTheFileNamePartOfTheInvocationPath) {
    // A slash, a backslash and a colon all end the directory part, and the name stops at eight
    // characters: archive.tar.gz gives "archive.", its first dot being the eighth.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\BIN\\TRAIN.EXE", "TRAIN"},
        {"./build/symprop", "symprop"},
        {"/usr/local/bin/symprop", "symprop"},
        {"C:TRAIN.EXE", "TRAIN"},
        {"symprop", "symprop"},
        {"langenaam", "langenaa"},
        {"archive.tar.gz", "archive."},
        {"dir.d/prog", "prog"},
        {"mixed\\dos/unix\\last.exe", "last"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, program_name_of(c.path)) << c.path;
}

TEST(Fatal, WritesTheReportOnStandardErrorAndExitsWithOne) {
    const Outcome outcome = run_captured([] {
        std::printf("buffered");
        set_program_name("C:\\BIN\\TRAIN.EXE");
        fatal("Bestand niet gevonden: %s", "x.pat");
    });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("\nError TRAIN: Bestand niet gevonden: x.pat\n\n", outcome.err);
    EXPECT_EQ("buffered", outcome.out);  // flushed by the normal exit
}

TEST(Fatal, KeepsAMessageThatEndsInANewline) {
    // The closing blank line is added whatever the message ends in, so its own newline makes three
    // in a row. No name is set here, which leaves symprop.
    const Outcome outcome = run_captured([] { fatal("Ongeldige vector: %s", "a / b / c\n"); });
    EXPECT_EQ("\nError symprop: Ongeldige vector: a / b / c\n\n\n", outcome.err);
}

#ifndef __SANITIZE_ADDRESS__
TEST(OutOfMemory, AFailedAllocationIsReportedThroughFatal) {
    if (!address_limit_enforced()) GTEST_SKIP() << address_limit_ignored;
    const Outcome outcome = run_captured([] {
        set_aside_reserve();
        // Room for 256 MB of addresses cannot hold the 4 GB asked for below. The reserve is set
        // aside first, while memory can still be had.
        const rlimit limit{256L << 20, 256L << 20};
        setrlimit(RLIMIT_AS, &limit);
        // Called through a volatile pointer, the allocation is one no compiler
        // may remove as unused (clang drops an unused new-expression at -O2).
        void* (*volatile allocate)(std::size_t) = &::operator new;
        void* huge = allocate(std::size_t{4} << 30);
        std::printf("%p", huge);
        ::operator delete(huge);
    });
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ(report("Out of memory"), outcome.err);
}
#endif
