// SIGINT, SIGTERM and SIGHUP: a request to stop that keeps what was learned.
//
// The first of them only notes the signal; the epoch loop looks at the note
// after every presentation and ends training, and the run saves its results
// as at a normal end. The handler is then gone (SA_RESETHAND), so a second
// signal ends the process at once. A signal ignored when the program started
// (a background job's SIGINT, SIGHUP under nohup) stays ignored. While the result set is saved
// every signal is counted and none ends the process: the save looks at the
// count as it goes, finishes after a first signal and gives up after a
// second, leaving nothing behind. A program that keeps the default action
// (the analyser) holds the signals back while it publishes a file instead.
#pragma once

#include <signal.h>

// Installs the handler for SIGINT, SIGTERM and SIGHUP, each unless it is
// ignored.
void catch_interrupts();

// SIGPIPE ignored from now on: a write into a closed pipe fails with EPIPE.
void ignore_broken_pipes();

// The signal the handler noted first, or 0 when none came.
int interrupt_signal();

// From now on every SIGINT, SIGTERM and SIGHUP (those not ignored) is counted
// and none ends the process.
void count_interrupts();

// Back to the handling before counting: the next signal is noted once, or,
// when one came already, ends the process.
void stop_counting_interrupts();

// How many signals were noted, and the last of them (0 when none came).
int interrupt_count();
int last_interrupt_signal();

// Holds back SIGINT, SIGTERM and SIGHUP (those not ignored); returns the
// signal mask to give back to release_interrupts().
sigset_t hold_interrupts();

// A SIGINT, SIGTERM or SIGHUP that arrived while they were held, or 0.
int held_interrupt();

// Waits until `fd` takes more output (with fd -1: only the time) or
// `milliseconds` have passed, whichever comes first, unless a SIGINT, SIGTERM
// or SIGHUP comes (or was held back already): then that signal, taken off so
// that it does nothing more; otherwise 0. Whatever the signals' handling, none
// ends the process during the wait, and the mask is as before afterwards.
int wait_for_interrupt(int fd, int milliseconds);

// Lets held signals through again: a first one reaches the handler, a second
// one ends the process.
void release_interrupts(const sigset_t& before);

// "Onderbroken door signaal %d; ..." on standard error: whether the results
// were saved.
void print_interrupt_notice(int signal_number, bool saved);

// "Onderbroken door signaal %d tijdens het wachten op %s; er is niets
// bewaard." on standard error: a set of files given up during a wait for
// `waited_for` (a FIFO's reader, a device, a directory's lock); without it
// "Onderbroken door signaal %d; er is niets bewaard.".
void print_abandoned_notice(int signal_number, const char* waited_for);
