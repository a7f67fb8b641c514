#!/usr/bin/env python3
"""Compares the fast build with the plain one (SYMPROP_PLAIN_ARITHMETIC=ON) on
random corpora and settings: every byte of standard output and error, the exit
status and every saved file, for a training run and its continuation from the
saved weights and vectors.

    python3 bench/compare_plain.py FAST_BINARY PLAIN_BINARY [--runs 500] [--seed 1]

Both binaries run under `faketime -f` with one frozen time per case, so that
both draw the same seed from the clock. The line with the free memory is the
only one left out: it is the machine's, not the training's. Prints each case
that differs and a summary; exits 1 when any did.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

ETAS = ["0.05", "0.1", "0.25", "0.5", "0.7", "1", "2", "3", "0.3"]
WEIGHT_RANGES = ["0.01", "0.1", "0.3", "1", "3", "8"]
VECTOR_RANGES = ["0.1", "0.5", "1", "2", "4", "8"]
QUITS = ["0", "0.01", "0.05", "0.2"]


def corpus(rng):
    """A pattern file: lines of up to `slots` words, '/', up to `slots` words."""
    slots = rng.randint(1, 6)
    words = [f"w{n}" for n in range(rng.randint(2, 60))]
    lines = []
    for p in range(rng.randint(2, 120)):
        inputs = slots if p == 0 else rng.randint(1, slots)
        outputs = slots if p == 0 else rng.randint(1, slots)
        lines.append(" ".join(rng.choice(words) for _ in range(inputs)) + " / " +
                     " ".join(rng.choice(words) for _ in range(outputs)))
    return "\n".join(lines) + "\n"


def settings(rng, verbose_allowed):
    options = ["-e", rng.choice(ETAS), "-r", rng.choice(WEIGHT_RANGES), "-n", rng.choice(VECTOR_RANGES),
               "-v", str(rng.choice([1, 2, 3, 4, 5, 6, 8, 10, 16, 24])), "-m", str(rng.randint(1, 300)), "-s", str(rng.randint(1, 20)),
               "-q", rng.choice(QUITS)]
    if rng.random() < 0.7:
        options += ["-h", str(rng.choice([2, 3, 5, 8, 13, 20, 40, 100]))]
    if verbose_allowed and rng.random() < 0.1:
        options += ["-V"]
    elif rng.random() < 0.2:
        options += ["-z"]
    return options


def masked(output):
    return b"\n".join(line for line in output.split(b"\n") if not line.startswith(b" Vrij geheugen:"))


def run(binary, directory, options, clock):
    done = subprocess.run(["faketime", "-f", clock, binary] + options, cwd=directory,
                          capture_output=True, timeout=600)
    files = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            files[name] = f.read()
    return done.returncode, masked(done.stdout), done.stderr, files


def differences(a, b):
    found = []
    for label, x, y in zip(["status", "stdout", "stderr"], a[:3], b[:3]):
        if x != y:
            found.append(label)
    if a[3].keys() != b[3].keys():
        found.append(f"files {sorted(a[3])} / {sorted(b[3])}")
    else:
        found += [f"file {name}" for name in a[3] if a[3][name] != b[3][name]]
    return found


def case(fast, plain, seed):
    rng = random.Random(seed)
    text = corpus(rng)
    clock = f"2026-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d} {rng.randint(0, 23):02d}:" \
            f"{rng.randint(0, 59):02d}:{rng.randint(0, 59):02d}"
    first = settings(rng, verbose_allowed=True)
    more = settings(rng, verbose_allowed=False)
    problems = []
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        for d in (a, b):
            with open(os.path.join(d, "patronen.pat"), "w") as f:
                f.write(text)
        results = [run(binary, d, ["-p", "patronen.pat"] + first, clock) for binary, d in ((fast, a), (plain, b))]
        problems += ["run: " + p for p in differences(*results)]
        saved = sorted(n for n in results[0][3] if n.endswith(".wt"))
        vectors = sorted(n for n in results[0][3] if n.endswith(".vec"))
        continued = False
        if not problems and results[0][0] == 0 and saved and vectors:
            # The continuation from what the run saved; its settings must keep
            # the vector length and the hidden units of the saved network.
            keep = [first[i:i + 2] for i in range(0, len(first) - 1) if first[i] in ("-v", "-h")]
            again = [x for i, x in enumerate(more) if more[i] not in ("-v", "-h") and
                     (i == 0 or more[i - 1] not in ("-v", "-h"))]
            options = ["-p", "patronen.pat", "-w", saved[-1], "-l", vectors[-1]] + again + \
                      [x for pair in keep for x in pair]
            results = [run(binary, d, options, clock) for binary, d in ((fast, a), (plain, b))]
            problems += ["continuation: " + p for p in differences(*results)]
            continued = results[0][0] == 0
        if results[0][0] != 0:
            problems.append("exit status %d: %s" % (results[0][0], results[0][2].decode(errors="replace")))
    return seed, first, problems, continued


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("fast")
    parser.add_argument("plain")
    parser.add_argument("--runs", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--workers", type=int, default=6)
    args = parser.parse_args()
    args.fast, args.plain = os.path.abspath(args.fast), os.path.abspath(args.plain)
    failed = continued = 0
    with concurrent.futures.ThreadPoolExecutor(args.workers) as pool:
        jobs = [pool.submit(case, args.fast, args.plain, args.seed * 1000003 + n) for n in range(args.runs)]
        for job in concurrent.futures.as_completed(jobs):
            seed, options, problems, went_on = job.result()
            continued += went_on
            if problems:
                failed += 1
                print(f"case {seed} ({' '.join(options)}): {', '.join(problems)}", flush=True)
    print(f"{args.runs} cases, {continued} continued from their saved files; {failed} differ")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
