#!/usr/bin/env python3
"""Measures training speed: presentations per second of the real symprop
binary on the four benchmark corpora, each fast set beside the plain path.

    python3 bench/run.py [--repeats 5]

It builds two binaries under build-bench/ (the normal one, whose fast kernels
run where the processor has one of the fast sets, and one built with
SYMPROP_PLAIN_ARITHMETIC=ON), writes the corpora, then runs every corpus with
"-q 0 -x -z -m N" (so every presentation trains and nothing is saved): the
normal binary once with each fast set this processor runs (SYMPROP_KERNELS=
avx512, avx2 on x86-64; sve2, sve, neon on aarch64) and the plain binary, in
turn, `repeats` times. It prints the median of each with its ratio to the
plain path, then the best run of each with its ratio. Runs are interleaved
so that a machine whose speed drifts affects all alike, and each run starts
a fresh copy of its binary with an environment of random length, so that
where the code and the stack happen to lie in memory (worth several per
cent between byte-identical copies) favours no binary.

With --unproved it also builds a third binary from a copy of the sources
with unproved.patch applied: the same fast kernels with their rounding
proofs cut out (the window tests of the sums and of the exact-change
updates, the residual bounds of the updates and of the replayed steps, and
the redo tests of the sigmoids, moved logits, logit arguments and deltas),
in both sets, each run and compared with its own. Its results are not
exact; its speed is the ceiling of these kernels, the part of the time that
goes to the arithmetic itself rather than to proving it.

With --cpu-time each run is timed by the processor time it used (user and
system) rather than by the clock: steadier on a machine that others share,
where a run may wait for a core. With --cpus LIST every run is pinned to
those processors (taskset -c LIST), away from the others' work.

With --against REV it also builds the fast binary of an earlier revision
(any name git knows: a commit, a branch, a tag) and runs it interleaved with
the others, with each fast set, so that a change to the kernels is measured
against what it replaces in one run.

With --layouts every binary is built four times, its functions and loops
aligned as the compiler likes and to 32, 64 and 128 bytes, and each run
takes all four in turn: the build of unchanged code can be several per cent
quicker or slower by where its loops happen to fall (up to 8% measured), so
that one build of each revision may show a change that is none. --scale F
multiplies every run's epochs by F.
"""
import argparse
import os
import platform
import random
import resource
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(ROOT, "build-bench")

# The fast sets of this processor family by name (SYMPROP_KERNELS), the
# quickest first; those this processor cannot run are left out.
FAST_SETS = {"x86_64": ("avx512", "avx2"), "aarch64": ("sve2", "sve", "neon")}.get(platform.machine(), ())

# corpus, patterns, epochs, extra options
RUNS = [
    ("tiny", 12, 30000, []),
    ("small", 100, 2000, []),
    ("medium", 1000, 150, []),
    ("wide", 200, 40, ["-v", "24", "-h", "100"]),
]


# The code layouts of --layouts: functions and loops aligned as the compiler
# likes (None), or to 32, 64 or 128 bytes.
LAYOUTS = (None, 32, 64, 128)


def build(name, options, sources=ROOT, layouts=(None,)):
    """The symprop binary of `sources` with `options`, once per code layout."""
    binaries = []
    for layout in layouts:
        directory = os.path.join(OUT, name if layout is None else f"{name}-align{layout}")
        flags = [] if layout is None else [
            f"-DCMAKE_CXX_FLAGS=-falign-functions={layout} -falign-loops={layout}"]
        subprocess.run(["cmake", "-S", sources, "-B", directory, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DSYMPROP_TESTS=OFF"] + options + flags, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", directory, "--target", "symprop"], check=True,
                       stdout=subprocess.DEVNULL)
        binaries.append(os.path.join(directory, "symprop"))
    return binaries


def unproved_sources():
    """A copy of the sources with the proofs cut out of the fast kernels."""
    directory = os.path.join(OUT, "unproved-src")
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for part in ["CMakeLists.txt", "src", "symprop.1", "symprop-analyse.1"]:
        source = os.path.join(ROOT, part)
        target = os.path.join(directory, part)
        if os.path.isdir(source):
            shutil.copytree(source, target)
        elif os.path.exists(source):
            shutil.copy(source, target)
    with open(os.path.join(HERE, "unproved.patch")) as patch:
        subprocess.run(["patch", "-s", "-p1", "-d", directory], stdin=patch, check=True)
    return directory


def revision_sources(revision):
    """The committed sources of `revision`, unpacked beside the other builds."""
    directory = os.path.join(OUT, "against-src")
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    archive = subprocess.run(["git", "-C", ROOT, "archive", revision], check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["tar", "-x", "-C", directory], input=archive, check=True)
    return directory


def speed(binary, corpus, patterns, epochs, extra, cpu_time, cpus, kernels=None):
    environment = dict(os.environ)
    environment.pop("SYMPROP_KERNELS", None)
    if kernels:
        environment["SYMPROP_KERNELS"] = kernels
    # Byte-identical copies of one binary can differ in speed by several
    # per cent, by where their code lands in memory (up to 8% on a shared
    # virtual machine): each run takes a fresh copy, and an environment of a
    # random length moves its stack, so that such placement varies from run
    # to run, and averages out, instead of favouring one of the binaries.
    copy = os.path.join(OUT, "runs", f"symprop-{random.getrandbits(64):016x}")
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    shutil.copy(binary, copy)
    environment["BENCH_LAYOUT"] = "x" * random.randrange(4096)
    def clock():
        if cpu_time:
            children = resource.getrusage(resource.RUSAGE_CHILDREN)
            return children.ru_utime + children.ru_stime
        return time.perf_counter()
    try:
        started = clock()
        pinned = ["taskset", "-c", cpus] if cpus else []
        subprocess.run(pinned + [copy, "-p", corpus, "-q", "0", "-x", "-z", "-m", str(epochs)] + extra,
                       check=True, env=environment)
        return patterns * epochs / (clock() - started)
    finally:
        os.unlink(copy)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--unproved", action="store_true",
                        help="also run the fast kernels without their proofs (not exact)")
    parser.add_argument("--cpu-time", action="store_true",
                        help="divide by the processor time of each run instead of the time on the clock")
    parser.add_argument("--cpus", metavar="LIST",
                        help="pin every run to these processors (taskset -c LIST)")
    parser.add_argument("--against", metavar="REV",
                        help="also run the fast binary built from this git revision, with each set")
    parser.add_argument("--layouts", action="store_true",
                        help="build each binary in four code layouts and run every one")
    parser.add_argument("--scale", type=float, default=1,
                        help="multiply the epochs of every run by this (longer runs, less noise)")
    args = parser.parse_args()

    layouts = LAYOUTS if args.layouts else (None,)
    fast = build("fast", [], layouts=layouts)
    plain = build("plain", ["-DSYMPROP_PLAIN_ARITHMETIC=ON"], layouts=layouts)
    corpora = os.path.join(OUT, "corpora")
    subprocess.run([sys.executable, os.path.join(HERE, "make_corpora.py"), corpora], check=True)
    # kind: (its binaries, one per layout; the set they are forced to, or
    # None for their own choice)
    binaries = {}
    for kernels in FAST_SETS:
        probe = subprocess.run([fast[0], "-p", os.path.join(corpora, "tiny.pat"), "-m", "0", "-x", "-z"],
                               env=dict(os.environ, SYMPROP_KERNELS=kernels), capture_output=True)
        if probe.returncode == 0:
            binaries[kernels] = (fast, kernels)
        else:
            print(f"the {kernels} set is left out: it does not run on this processor", file=sys.stderr)
    binaries["plain"] = (plain, None)
    if args.unproved:
        # The patch cuts the proofs out of both sets: each is run and compared with its own.
        unproved = build("unproved", [], unproved_sources(), layouts)
        for kernels in FAST_SETS:
            if kernels in binaries:
                binaries["unproved " + kernels] = (unproved, kernels)
    sets = [kind for kind in FAST_SETS if kind in binaries]
    if args.against:
        # Each set of the earlier revision against the same set of this one.
        against = build("against", [], revision_sources(args.against), layouts)
        for kernels in sets:
            binaries["against " + kernels] = (against, kernels)

    results = {name: {kind: [] for kind in binaries} for name, *_ in RUNS}
    for _ in range(args.repeats):
        for name, patterns, epochs, extra in RUNS:
            corpus = os.path.join(corpora, name + ".pat")
            epochs = max(1, round(epochs * args.scale))
            for kind, (layout_binaries, kernels) in binaries.items():
                for binary in layout_binaries:
                    results[name][kind].append(
                        speed(binary, corpus, patterns, epochs, extra, args.cpu_time, args.cpus, kernels))

    # The best runs as well: a machine whose speed changes for seconds at a
    # time slows some runs of either binary, rarely all of them.
    print(f"{'corpus':<8} {'plain /s':>10}" + "".join(f" {s + ' /s':>12} {'ratio':>6}" for s in sets)
          + f" {'best plain':>11}" + "".join(f" {'best ' + s:>12} {'ratio':>6}" for s in sets))
    for name, *_ in RUNS:
        p = statistics.median(results[name]["plain"])
        bp = max(results[name]["plain"])
        line = f"{name:<8} {p:>10,.0f}"
        for kind in sets:
            f = statistics.median(results[name][kind])
            line += f" {f:>12,.0f} {f / p:>6.2f}"
        line += f" {bp:>11,.0f}"
        for kind in sets:
            bf = max(results[name][kind])
            line += f" {bf:>12,.0f} {bf / bp:>6.2f}"
        print(line)
    if args.unproved:
        print_beside(results, sets, "unproved", "unproved", "  (medians; best runs; not exact)")
    if args.against:
        print_beside(results, sets, "against", args.against, "  (medians; best runs)")


def print_beside(results, sets, kind, name, note):
    """Each set of the binaries of `kind` beside the same set of the fast one."""
    column = name + " /s"
    print(f"\n{'corpus':<8} {'set':<7} {column:>14} {'/ plain':>7} {'fast / it':>10} {'best':>7}" + note)
    for corpus, *_ in RUNS:
        for kernels in sets:
            other = results[corpus][kind + " " + kernels]
            o = statistics.median(other)
            f = statistics.median(results[corpus][kernels])
            p = statistics.median(results[corpus]["plain"])
            best = max(results[corpus][kernels]) / max(other)
            print(f"{corpus:<8} {kernels:<7} {o:>14,.0f} {o / p:>7.2f} {f / o:>10.3f} {best:>7.3f}")


if __name__ == "__main__":
    main()
