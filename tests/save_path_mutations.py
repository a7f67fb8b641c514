#!/usr/bin/env python3
"""One-line slips in writing and publishing files (the locks, the claims, the
link fallbacks, what an output name is, the signals and standard output),
each tried on a copy of the sources (build-save-mutations/ in the worktree)
with the unit and end-to-end tests run after it. Each is a change a developer
could plausibly make; each must make some test fail. Prints one line per
mutation:

    number|mutation|file:line|the tests that failed (NONE: a gap in the tests)

    tests/save_path_mutations.py [NUMBER ...]

A mutation whose text is no longer found exactly once in its file is
reported as SKIPPED: update it with the code it mutates.
"""
import os
import subprocess
import sys

from mutation_sweep import build_failure, copy_sources, failed_tests, sweep

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, os.environ.get("MUTATIONS_DIR", "build-save-mutations"))
WORK = os.path.join(OUT, "tree")
BUILD = os.path.join(OUT, "build")

BATCH = 'src/base/file_batch.cpp'
M = [
    # The save path between processes.
    ('lock order: the directories locked in the order the files were made', BATCH,
     '    std::sort(order.begin(), order.end(),\n'
     '              [](const Member* a, const Member* b) { return a->key < b->key; });\n',
     ''),
    ('lock wait: a refused LOCK_NB counted as held', BATCH,
     'while (calls_.lock(fd, LOCK_EX | LOCK_NB) != 0) {',
     'while (calls_.lock(fd, LOCK_EX | LOCK_NB) != 0 && errno != EWOULDBLOCK) {'),
    ('claim looked for again after the second file, not the first', BATCH,
     'if (n == 0 && claimed()) {', 'if (n == 1 && claimed()) {'),
    ('claim found after the first file: no file taken back', BATCH,
     '        if (n == 0 && claimed()) {\n            take_back(1, final_names);',
     '        if (n == 0 && claimed()) {\n            take_back(0, final_names);'),
    ('new name: the link fallback on EINVAL only, not on ENOSYS', BATCH,
     'RENAME_NOREPLACE) == 0) return 0;\n    if (errno != EINVAL && errno != ENOSYS) return errno;',
     'RENAME_NOREPLACE) == 0) return 0;\n    if (errno != EINVAL) return errno;'),
    ('replacing: the link fallback on EINVAL only, not on ENOSYS', BATCH,
     '        return 0;\n    }\n    if (errno != EINVAL && errno != ENOSYS) return errno;',
     '        return 0;\n    }\n    if (errno != EINVAL) return errno;'),
    ('descriptor names: /proc looked for at the first link of a chain only',
     'src/base/name_kinds.cpp',
     'if (statfs(directory.empty() ? "." : directory.c_str(), &file_system) == 0 &&',
     'if (hop == 0 && statfs(directory.empty() ? "." : directory.c_str(), &file_system) == 0 &&'),
    # Open, then check what was opened.
    ('a regular file reached where a device was expected is written into', BATCH,
     'if (!S_ISREG(opened.st_mode) || !descriptor.empty()) return fd;', 'return fd;'),
    # Expected to survive: what was opened is looked at with fstat, so an
    # entry turned into a link between the look and the open reaches what a
    # link found there from the start reaches (ELOOP only makes the look come
    # again first). It stays as a check that this is still so.
    ('an entry that is not a link opened following one', BATCH,
     'const int follow = descriptor.empty() && !S_ISLNK(entry.st_mode) ? O_NOFOLLOW : 0;',
     'const int follow = 0;'),
    ('a descriptor name opened by its own name, not at its /proc link', BATCH,
     'const std::string& path = descriptor.empty() ? name : descriptor;',
     'const std::string& path = name;'),
    # No signal held across a wait.
    ('a signal during the wait for a FIFO\'s reader ignored', BATCH,
     '            const int signal_number = wait_for_interrupt(-1, wait_step_ms);\n'
     '            if (signal_number != 0) abandon(signal_number, name);',
     '            wait_for_interrupt(-1, wait_step_ms);'),
    ('a signal during the wait for room in a FIFO ignored', BATCH,
     '    const int signal_number = wait_for_interrupt(fd, 1000);\n'
     '    if (signal_number != 0) abandon(signal_number, name);',
     '    wait_for_interrupt(fd, 1000);'),
    ('a signal during the wait for a directory lock ignored', BATCH,
     '        const int signal_number = wait_for_interrupt(-1, wait_step_ms);\n'
     '        if (signal_number != 0) abandon(signal_number, directory);',
     '        wait_for_interrupt(-1, wait_step_ms);'),
    ('a directory that cannot be locked waited for as one locked by another', BATCH,
     'if (errno != EWOULDBLOCK && errno != EINTR) return;', 'if (errno == EBADF) return;'),
    ('the lock waited for without a bound', BATCH,
     'if (std::chrono::steady_clock::now() >= give_up) {', 'if (false) {'),
    ('a signal held back while a file is written taken only once it is published', BATCH,
     '        if (signal_number != 0) abandon(signal_number, "");', ''),
    ('a FIFO opened blocking', BATCH,
     'O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | follow',
     'O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | follow'),
    # SIGPIPE and SIGHUP.
    ('SIGPIPE left at its default action', 'src/base/interrupts.cpp',
     '    std::signal(SIGPIPE, SIG_IGN);', '    (void)0;'),
    ('SIGHUP not among the interrupts', 'src/base/interrupts.cpp',
     'constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};',
     'constexpr int interrupt_signals[] = {SIGINT, SIGTERM};'),
    ('SIGHUP caught even when ignored at start', 'src/base/interrupts.cpp',
     '    for (int signal_number : interrupt_signals) {\n        if (ignored(signal_number)) continue;',
     '    for (int signal_number : interrupt_signals) {\n'
     '        if (ignored(signal_number) && signal_number != SIGHUP) continue;'),
    # Expected to survive: with SIGPIPE ignored a counter into a failed
    # standard output only fails again, which changes nothing any test can
    # see but the calls made. It stays as a check that this is still so.
    ('progress counters go on after standard output failed', 'src/base/progress.h',
     '    if (std::ferror(stdout)) return;\n', ''),
]



def run_suite():
    failure = build_failure(BUILD, 4)
    if failure:
        return failure
    failed = failed_tests(BUILD, 4, None, "-L", "unit|e2e", "--timeout", "120")
    return ", ".join(failed) if failed else "NONE"


copy_sources(ROOT, WORK)
subprocess.run(["cmake", "-S", WORK, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
               check=True, stdout=subprocess.DEVNULL)
sweep(M, WORK, run_suite, sys.argv[1:] or None)
