#include "base/interrupts.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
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

int wait_for_interrupt(int fd, int milliseconds) {
    // Held for the wait and read from a descriptor of their own: a signal
    // that comes at any moment, just before the wait too, ends it, and none
    // meets a handler or a default action meanwhile.
    const sigset_t watched = interrupt_set();
    const sigset_t before = hold_interrupts();
    int signal_number = 0;
    const int signals = signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
    pollfd waited[2] = {{signals, POLLIN, 0}, {fd, POLLOUT, 0}};
    if (signals < 0) {
        // No descriptor for them: the whole time waited, the output then
        // tried again.
        const timespec time = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        signal_number = std::max(sigtimedwait(&watched, nullptr, &time), 0);
    } else if (poll(waited, fd >= 0 ? 2 : 1, milliseconds) > 0 && waited[0].revents != 0) {
        signalfd_siginfo taken;
        if (read(signals, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken))
            signal_number = static_cast<int>(taken.ssi_signo);
    }
    if (signals >= 0) close(signals);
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
