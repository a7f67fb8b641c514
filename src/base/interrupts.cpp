#include "base/interrupts.h"

#include <poll.h>
#if defined(__linux__)
#include <sys/signalfd.h>
#endif
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// The only state a handler may touch: the signals it was called for.
volatile sig_atomic_t noted_signal = 0;
volatile sig_atomic_t last_signal = 0;
volatile sig_atomic_t noted_count = 0;

extern "C" void note_signal(int signal_number) {
    if (noted_signal == 0) noted_signal = signal_number;
    last_signal = signal_number;
    noted_count = noted_count + 1;
}

bool ignored(int signal_number) {
    struct sigaction current;
    sigaction(signal_number, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

// A dropped terminal or SSH session (SIGHUP) asks to stop as SIGTERM does.
constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The interrupt signals not ignored.
sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : interrupt_signals) {
        // An ignored signal that is blocked would stay pending: leave it be.
        if (!ignored(signal_number)) sigaddset(&set, signal_number);
    }
    return set;
}

void install_handler(int flags) {
    for (int signal_number : interrupt_signals) {
        if (ignored(signal_number)) continue;
        struct sigaction action = {};
        action.sa_handler = note_signal;
        // No one of them interrupts the handler of another.
        sigemptyset(&action.sa_mask);
        for (int held : interrupt_signals)
            sigaddset(&action.sa_mask, held);
        // Reads and writes under way go on rather than failing with EINTR.
        action.sa_flags = flags | SA_RESTART;
        sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace

void catch_interrupts() {
    // One noted signal; after it the default action.
    install_handler(SA_RESETHAND);
}

void ignore_broken_pipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

int interrupt_signal() {
    return noted_signal;
}

void count_interrupts() {
    install_handler(0);
}

void stop_counting_interrupts() {
    // Held while the handler changes, so that a signal coming meanwhile meets
    // the new one.
    const sigset_t before = hold_interrupts();
    if (noted_count == 0) {
        install_handler(SA_RESETHAND);
    } else {
        for (int signal_number : interrupt_signals) {
            if (!ignored(signal_number)) std::signal(signal_number, SIG_DFL);
        }
    }
    release_interrupts(before);
}

int interrupt_count() {
    return noted_count;
}

int last_interrupt_signal() {
    return last_signal;
}

sigset_t hold_interrupts() {
    const sigset_t held = interrupt_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &held, &before);
    return before;
}

int held_interrupt() {
    sigset_t pending;
    sigpending(&pending);
    for (int signal_number : interrupt_signals) {
        if (sigismember(&pending, signal_number) == 1 && !ignored(signal_number))
            return signal_number;
    }
    return 0;
}

void release_interrupts(const sigset_t& before) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

namespace {

// An interrupt signal held back now, taken off (sigwait returns at once for
// one that is pending), or 0.
int take_held(const sigset_t& watched) {
    if (held_interrupt() == 0) return 0;
    int signal_number = 0;
    return sigwait(&watched, &signal_number) == 0 ? signal_number : 0;
}

}  // namespace

int wait_for_interrupt(int fd, int milliseconds) {
    // Held for the wait, so that none meets a handler or a default action
    // meanwhile, and taken off once it came.
    const sigset_t watched = interrupt_set();
    const sigset_t before = hold_interrupts();
    int signal_number = take_held(watched);
    if (signal_number == 0) {
#if defined(__linux__)
        // Read from a descriptor of their own: one that comes at any moment of
        // the wait ends it at once.
        const int signals = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
#else
        const int signals = -1;
#endif
        // Without one (another system), a signal that comes is seen once the
        // time has passed or the output has room.
        pollfd waited[2] = {{fd, POLLOUT, 0}, {signals, POLLIN, 0}};
        const nfds_t count = (fd >= 0 ? 1U : 0U) + (signals >= 0 ? 1U : 0U);
        poll(fd >= 0 ? &waited[0] : &waited[1], count, milliseconds);
        signal_number = take_held(watched);
        if (signals >= 0) close(signals);
    }
    release_interrupts(before);
    return signal_number;
}

void print_interrupt_notice(int signal_number, bool saved) {
    std::fprintf(stderr,
                 saved ? "Onderbroken door signaal %d; de resultaten zijn bewaard.\n"
                       : "Onderbroken door signaal %d; er zijn geen resultaten bewaard.\n",
                 signal_number);
}

void print_abandoned_notice(int signal_number, const char* waited_for) {
    if (waited_for != nullptr) {
        std::fprintf(stderr,
                     "Onderbroken door signaal %d tijdens het wachten op %s; er is niets bewaard.\n",
                     signal_number, waited_for);
    } else {
        std::fprintf(stderr, "Onderbroken door signaal %d; er is niets bewaard.\n", signal_number);
    }
}
