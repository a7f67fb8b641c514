#!/usr/bin/env python3
"""Runs two symprop binaries, the fast build and one configured with
-DSYMPROP_PLAIN_ARITHMETIC=ON, on many random corpora and settings, and checks
that every byte of their output, their exit status and every file they save
are the same.

    tests/compare_arithmetic.py FAST_BINARY PLAIN_BINARY [--cases N] [--seed S]
                                [--minutes M] [--kernels SET]

Each case writes a random pattern file (a few to a few hundred patterns, one
to seven slots a side, now and then a line of one word), picks settings at
random (hidden units, vector length, eta, weight and vector ranges, epochs,
statistics interval, tolerance, verbosity, -S state), and runs both binaries
in directories of their own. Every fifth case trains on from the files the
first run saved (-w, -l), as a resumed run would. The first difference stops
the script with the case that shows it. With --kernels the fast binary runs
with SYMPROP_KERNELS=SET (avx512, avx2), so that each fast set is compared;
the plain binary never sees it. Any two builds that must give the same bytes
compare this way: the build with extended precision in software
(-DSYMPROP_SOFT_EXTENDED=ON), with each set forced (plain too), against the
x87's.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time


def corpus(rng):
    slots_in = rng.randint(1, 7)
    slots_out = rng.randint(1, 7)
    words = rng.randint(2, 120)
    patterns = rng.randint(1, 300)
    lines = ["# random corpus"]
    for p in range(patterns):
        n_in = slots_in if p == 0 else rng.randint(1, slots_in)
        n_out = slots_out if p == 0 else rng.randint(1, slots_out)
        left = " ".join(f"w{rng.randrange(words)}" for _ in range(n_in))
        right = " ".join(
            "!NILL" if rng.random() < 0.05 else f"w{rng.randrange(words)}" for _ in range(n_out))
        lines.append(f"{left} / {right}")
        if rng.random() < 0.02:
            lines.append("")
    return "\n".join(lines) + "\n", patterns


def settings(rng, patterns):
    options = []
    if rng.random() < 0.7:
        options += ["-h", str(rng.randint(2, 60))]
    if rng.random() < 0.7:
        options += ["-v", str(rng.randint(1, 12))]
    if rng.random() < 0.7:
        options += ["-e", rng.choice(["0.05", "0.2", "0.5", "1", "2.5", "6"])]
    if rng.random() < 0.5:
        ranges = ["0.01", "0.3", "1", "4", "20", "1e-20", "1e-37", "1e-40", "1e30"]
        options += ["-r", rng.choice(ranges)]
    if rng.random() < 0.5:
        options += ["-n", rng.choice(["0.1", "0.3", "2", "10", "60"])]
    budget = max(1, 40000 // max(1, patterns))  # presentations per case, roughly
    options += ["-m", str(rng.randint(0, min(budget, 400)))]
    if rng.random() < 0.5:
        options += ["-s", str(rng.randint(1, 25))]
    if rng.random() < 0.6:
        options += ["-q", rng.choice(["0", "0.01", "0.05", "0.2", "0.5"])]
    options += rng.choice([[], [], ["-z"], ["-V"]])
    options += ["-S", str(rng.randrange(1 << 32))]
    return options


# The free memory that the verbose header shows is the machine's, not the run's.
FREE_MEMORY = re.compile(rb"Vrij geheugen: \d+ bytes")


def run(binary, directory, arguments, kernels=None):
    environment = dict(os.environ)
    environment.pop("SYMPROP_KERNELS", None)
    if kernels:
        environment["SYMPROP_KERNELS"] = kernels
    done = subprocess.run([binary] + arguments, cwd=directory, capture_output=True, timeout=600,
                          env=environment)
    stdout = FREE_MEMORY.sub(b"Vrij geheugen: - bytes", done.stdout)
    files = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            files[name] = f.read()
    return done.returncode, stdout, done.stderr, files


def first_difference(a, b):
    labels = ["exit status", "standard output", "standard error"]
    for label, x, y in zip(labels, a[:3], b[:3]):
        if x != y:
            return label
    if a[3].keys() != b[3].keys():
        return f"the files written: {sorted(a[3])} against {sorted(b[3])}"
    for name in a[3]:
        if a[3][name] != b[3][name]:
            return f"file {name}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("fast")
    parser.add_argument("plain")
    parser.add_argument("--cases", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--minutes", type=float, default=0,
                        help="stop after this long (0: no limit)")
    parser.add_argument("--kernels", choices=["avx512", "avx2", "sve2", "sve", "neon", "plain"],
                        help="the fast set the fast binary runs (default: the quickest it has)")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    started = time.monotonic()
    compared = 0
    with tempfile.TemporaryDirectory() as work:
        # The log names the program as it was called: both copies are "symprop".
        fast = os.path.join(work, "fast-build", "symprop")
        plain = os.path.join(work, "plain-build", "symprop")
        for source, target in ((args.fast, fast), (args.plain, plain)):
            os.makedirs(os.path.dirname(target))
            shutil.copy2(source, target)
        for case in range(args.cases):
            if args.minutes and time.monotonic() - started > 60 * args.minutes:
                break
            text, patterns = corpus(rng)
            arguments = ["-p", "patterns.pat"] + settings(rng, patterns)
            results = []
            for name, binary, kernels in (("fast", fast, args.kernels), ("plain", plain, None)):
                directory = os.path.join(work, name)
                shutil.rmtree(directory, ignore_errors=True)
                os.makedirs(directory)
                with open(os.path.join(directory, "patterns.pat"), "w") as f:
                    f.write(text)
                results.append(run(binary, directory, arguments, kernels))
            difference = first_difference(*results)
            resumed = None
            if difference is None and case % 5 == 4 and "patte000.wt" in results[0][3]:
                # Train on from what the first run saved, with other settings.
                h = arguments[arguments.index("-h") + 1] if "-h" in arguments else None
                v = arguments[arguments.index("-v") + 1] if "-v" in arguments else None
                resumed = ["-p", "patterns.pat", "-w", "patte000.wt", "-l", "patte000.vec",
                           "-m", str(rng.randint(1, 50)), "-S", str(rng.randrange(1 << 32))]
                resumed += (["-h", h] if h else []) + (["-v", v] if v else [])
                results = [run(b, os.path.join(work, n), resumed, k)
                           for n, b, k in (("fast", fast, args.kernels), ("plain", plain, None))]
                difference = first_difference(*results)
            if difference is not None:
                print(f"case {case} of --seed {args.seed}"
                      + (f" --kernels {args.kernels}" if args.kernels else "")
                      + f": {difference} differs", file=sys.stderr)
                print(f"  arguments: {' '.join(resumed or arguments)}", file=sys.stderr)
                kept = os.path.join(os.getcwd(), f"compare-case-{case}.pat")
                with open(kept, "w") as f:
                    f.write(text)
                print(f"  pattern file kept as {kept}", file=sys.stderr)
                return 1
            compared += 1
    print(f"{compared} cases, every byte the same"
          + (f" (fast set {args.kernels})" if args.kernels else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
