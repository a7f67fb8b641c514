// SIGINT and SIGTERM: a request to stop that keeps what was learned.
//
// The first of them only notes the signal; the epoch loop looks at the note
// after every presentation and ends training, and the run saves its results
// as at a normal end. The handler is then gone (SA_RESETHAND), so a second
// signal ends the process at once. A signal ignored when the program started
// (a background job's SIGINT) stays ignored. While the result set is saved
// every signal is counted and none ends the process: the save looks at the
// count as it goes, finishes after a first signal and gives up after a
// second, leaving nothing behind. A program that keeps the default action
// (the analyser) holds the signals back while it publishes a file instead.
#pragma once

#include <signal.h>

// Installs the handler for SIGINT and SIGTERM, each unless it is ignored.
void catch_interrupts();

// The signal the handler noted first, or 0 when none came.
int interrupt_signal();

// From now on every SIGINT and SIGTERM (those not ignored) is counted and
// none ends the process.
void count_interrupts();

// Back to the handling before counting: the next signal is noted once, or,
// when one came already, ends the process.
void stop_counting_interrupts();

// How many signals were noted, and the last of them (0 when none came).
int interrupt_count();
int last_interrupt_signal();

// Holds back SIGINT and SIGTERM (those not ignored); returns the signal mask
// to give back to release_interrupts().
sigset_t hold_interrupts();

// A SIGINT or SIGTERM that arrived while they were held, or 0.
int held_interrupt();

// Lets held signals through again: a first one reaches the handler, a second
// one ends the process.
void release_interrupts(const sigset_t& before);

// "Onderbroken door signaal %d; ..." on standard error: whether the results
// were saved.
void print_interrupt_notice(int signal_number, bool saved);
