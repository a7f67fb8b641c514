#include "base/interrupts.h"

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

constexpr int interrupt_signals[] = {SIGINT, SIGTERM};

bool ignored(int signal_number) {
    struct sigaction current;
    sigaction(signal_number, nullptr, &current);
    return current.sa_handler == SIG_IGN;
}

void install_handler(int flags) {
    for (int signal_number : interrupt_signals) {
        if (ignored(signal_number)) continue;
        struct sigaction action = {};
        action.sa_handler = note_signal;
        // Neither signal interrupts the handler of the other.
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
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal_number : interrupt_signals) {
        // An ignored signal that is blocked would stay pending: leave it be.
        if (!ignored(signal_number)) sigaddset(&held, signal_number);
    }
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

void print_interrupt_notice(int signal_number, bool saved) {
    std::fprintf(stderr,
                 saved ? "Onderbroken door signaal %d; de resultaten zijn bewaard.\n"
                       : "Onderbroken door signaal %d; er zijn geen resultaten bewaard.\n",
                 signal_number);
}
