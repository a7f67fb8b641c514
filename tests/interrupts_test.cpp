// SIGINT, SIGTERM and SIGHUP: noted once, then the default; ignored ones stay
// ignored; a wait that a signal ends.
#include "base/interrupts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "support/capture.h"

TEST(Interrupts, TheFirstSignalIsNotedAndTheSecondEndsTheProcess) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        // Each signal gets its own child process, because handlers and the noted signal belong to
        // the whole process and the second raise is fatal.
        const Outcome outcome = run_captured([&] {
            catch_interrupts();
            std::printf("%d ", interrupt_signal());
            raise(signal_number);
            std::printf("%d ", interrupt_signal());
            // Death by a signal does not flush stdio buffers; without this the expected output
            // would be lost.
            std::fflush(stdout);
            raise(signal_number);
            std::printf("still here");
        });
        EXPECT_EQ(-1, outcome.status);  // ended by the signal
        EXPECT_EQ("0 " + std::to_string(signal_number) + " ", outcome.out);
    }
}

TEST(Interrupts, ASignalIgnoredAtStartStaysIgnored) {
    const Outcome outcome = run_captured([] {
        // Must come before catch_interrupts, which leaves a signal alone only if it is already
        // ignored.
        std::signal(SIGINT, SIG_IGN);
        catch_interrupts();
        raise(SIGINT);
        const sigset_t before = hold_interrupts();
        // An ignored signal raised while blocked may still be pending, yet held_interrupt has to
        // report 0.
        raise(SIGINT);
        std::printf("%d %d", interrupt_signal(), held_interrupt());
        release_interrupts(before);
    });
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("0 0", outcome.out);
}

TEST(Interrupts, HeldSignalsWaitUntilReleased) {
    const Outcome outcome = run_captured([] {
        catch_interrupts();
        const sigset_t before = hold_interrupts();
        raise(SIGTERM);
        // While held, SIGTERM (15) is pending and its handler has not run, so it shows in
        // held_interrupt but not in interrupt_signal.
        std::printf("%d %d|", interrupt_signal(), held_interrupt());
        // Restoring the old mask delivers the pending signal before the call returns, so the next
        // line already sees it noted and nothing held.
        release_interrupts(before);
        std::printf("%d %d", interrupt_signal(), held_interrupt());
    });
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("0 15|15 0", outcome.out);
}

TEST(Interrupts, TheNoticeSaysWhetherTheResultsWereSaved) {
    const Outcome outcome = run_captured([] {
        print_interrupt_notice(15, true);
        print_interrupt_notice(2, false);
    });
    // The notices go to stderr: the first says that the results were saved, the second that none
    // were.
    EXPECT_EQ(
        "Onderbroken door signaal 15; de resultaten zijn bewaard.\n"
        "Onderbroken door signaal 2; er zijn geen resultaten bewaard.\n",
        outcome.err);
}

TEST(Interrupts, WhileCountingNoSignalEndsTheProcess) {
    const Outcome outcome = run_captured([] {
        catch_interrupts();
        raise(SIGTERM);  // the first ends training; its handler is gone
        count_interrupts();
        raise(SIGINT);
        raise(SIGINT);
        // The count includes the SIGTERM from before counting began: 1 + 2 = 3. interrupt_signal
        // keeps the first, 15, while last_interrupt_signal follows the latest, 2.
        std::printf("%d %d %d", interrupt_signal(), interrupt_count(), last_interrupt_signal());
    });
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("15 3 2", outcome.out);

    // A signal ignored at start stays ignored while counting too.
    const Outcome ignored = run_captured([] {
        std::signal(SIGTERM, SIG_IGN);
        // Called here without catch_interrupts, so it has to respect the ignored state by itself.
        count_interrupts();
        raise(SIGTERM);
        std::printf("%d", interrupt_count());
    });
    EXPECT_EQ("0", ignored.out);
}

TEST(Interrupts, AfterCountingTheNextSignalIsNotedOnceOrEndsTheProcess) {
    // No signal while counting: as before, one noted, the next one ends it.
    const Outcome none_came = run_captured([] {
        catch_interrupts();
        count_interrupts();
        // With a count of 0 this goes back to noting one signal, so the first SIGTERM gives a
        // count of 1 and the second is fatal.
        stop_counting_interrupts();
        raise(SIGTERM);
        std::printf("%d ", interrupt_count());
        std::fflush(stdout);
        raise(SIGTERM);
        std::printf("still here");
    });
    EXPECT_EQ(SIGTERM, none_came.signal_number);
    EXPECT_EQ("1 ", none_came.out);

    // One came while counting: the next one ends it.
    const Outcome one_came = run_captured([] {
        catch_interrupts();
        count_interrupts();
        raise(SIGINT);
        // The count is already 1 here, so the default action returns at once and the next SIGINT
        // ends the child uncounted.
        stop_counting_interrupts();
        std::printf("%d ", interrupt_count());
        std::fflush(stdout);
        raise(SIGINT);
        std::printf("still here");
    });
    EXPECT_EQ(SIGINT, one_came.signal_number);
    EXPECT_EQ("1 ", one_came.out);
}

TEST(Interrupts, AWaitEndsOnASignalHeldOrComingAndTakesItOff) {
    // Whatever the handling (the default action here), the signal ends the
    // wait, is returned and does nothing more.
    const Outcome outcome = run_captured([] {
        const auto timed = [](int fd, int milliseconds) {
            const auto start = std::chrono::steady_clock::now();
            const int signal_number = wait_for_interrupt(fd, milliseconds);
            const auto waited = std::chrono::steady_clock::now() - start;
            std::printf("%d %d|", signal_number, waited < std::chrono::milliseconds(4000));
        };
        const sigset_t before = hold_interrupts();
        raise(SIGTERM);
        timed(-1, 5000);  // held before the wait
        release_interrupts(before);
        const pid_t self = getpid();
        // Held from before the signal is sent, so that a loaded machine that
        // delivers it before the wait begins changes nothing.
        const sigset_t unheld = hold_interrupts();
        if (fork() == 0) {
            usleep(50000);
            kill(self, SIGHUP);
            _exit(0);
        }
        timed(-1, 5000);  // coming during it
        timed(-1, 20);    // none: the time passes
        int ends[2];
        if (pipe(ends) != 0) _exit(125);
        timed(ends[1], 5000);  // room at once
        catch_interrupts();
        if (fork() == 0) {
            usleep(50000);
            kill(self, SIGINT);
            _exit(0);
        }
        timed(-1, 5000);  // a handler there does not see it
        release_interrupts(unheld);
        std::printf("%d", interrupt_signal());
    });
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("15 1|1 1|0 1|0 1|2 1|0", outcome.out);
}

TEST(Interrupts, SighupIsAFirstSignalUnlessIgnoredAtStart) {
    const Outcome caught = run_captured([] {
        catch_interrupts();
        raise(SIGHUP);
        std::printf("%d", interrupt_signal());
    });
    EXPECT_EQ(0, caught.status);
    EXPECT_EQ("1", caught.out);
    const Outcome under_nohup = run_captured([] {
        std::signal(SIGHUP, SIG_IGN);
        catch_interrupts();
        count_interrupts();
        raise(SIGHUP);
        std::printf("%d %d", interrupt_signal(), interrupt_count());
    });
    EXPECT_EQ(0, under_nohup.status);
    EXPECT_EQ("0 0", under_nohup.out);
}
