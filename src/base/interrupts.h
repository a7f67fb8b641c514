// SIGINT and SIGTERM: a request to stop that keeps what was learned.
//
// The first of them only notes the signal; the epoch loop looks at the note
// after every presentation and ends training, and the run saves its results
// as at a normal end. The handler is then gone (SA_RESETHAND), so a second
// signal ends the process at once. A signal ignored when the program started
// (a background job's SIGINT) stays ignored. While the result set is saved
// the signals are held back, so that an interrupt there cannot leave part of
// a set behind: the save looks at them between its steps.
#pragma once

#include <signal.h>

// Installs the handler for SIGINT and SIGTERM, each unless it is ignored.
void catch_interrupts();

// The signal the handler noted, or 0 when none came.
int interrupt_signal();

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
