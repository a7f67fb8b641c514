#!/usr/bin/env python3
"""Runs symprop and symprop-analyse as built for two machines (here, and
another run through an emulator such as qemu-aarch64) on the same seeded
trainings and analyses, and checks that every byte is the same: the exit
status, the standard output (the statistics lines; only the free memory of
the summary is the machine's own), and every file written, snapshots
included.

    tests/compare_machines.py SYMPROP ANALYSE OTHER_SYMPROP OTHER_ANALYSE
                              [--emulator "qemu-aarch64 -L /"]

The trainings: the example corpus and its training half, and a small corpus
of odd shape made here, with seeds given; one writes snapshots (-u), one
takes odd options, two stop at the tolerance, one trains on from another's
files. The analyses on each run: the test job (-t, with categories and
tables, and on the snapshots), the cluster job in each linkage with
categories and tables (-c -M ... -K -o), the projection (-j, both methods)
and the runs table (-R). Prints one line per comparison; the first
difference ends the script with status 1.
"""
import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")

# The free memory that the summary shows is the machine's, not the run's.
FREE_MEMORY = re.compile(rb"Vrij geheugen: \d+ bytes")


def odd_corpus():
    """Slots of one to five words a side, a word that stands only on the
    output side, lines of one input word, !ANY as a target."""
    lines = ["# een klein corpus van vreemde vorm"]
    words = [f"w{n}" for n in range(9)]
    for p in range(23):
        left = " ".join(words[(p * k + 1) % 9] for k in range(1 + p % 5))
        right = " ".join(["alleen-uit"] * (p % 2) + [words[(p * 7) % 9], "!ANY"][: 1 + p % 2])
        lines.append(f"{left} / {right}")
    return "\n".join(lines) + "\n"


# name, corpus file, options. A run named in "from" trains on from that
# run's weights and vectors.
TRAININGS = [
    ("plain", "rollen.pat", ["-S", "1", "-m", "30"]),
    ("snapshots", "rollen.pat", ["-S", "2", "-m", "30", "-u", "10"]),
    ("odd", "rollen.pat", ["-S", "3", "-m", "25", "-h", "5", "-v", "3", "-e", "2.5", "-r", "4",
                           "-n", "3", "-s", "7", "-V"]),
    ("tolerance", "rollen-train.pat", ["-S", "4", "-m", "2000", "-q", "0.2", "-s", "50"]),
    ("half", "rollen-train.pat", ["-S", "5", "-m", "30", "-h", "12", "-e", "0.5"]),
    ("small", "odd.pat", ["-S", "6", "-m", "300", "-v", "2", "-h", "2", "-s", "25", "-u", "100"]),
    ("small-tolerance", "odd.pat", ["-S", "7", "-m", "3000", "-q", "0.3", "-v", "4", "-e", "1",
                                    "-s", "1"]),
    ("resumed", "rollen.pat", ["-S", "8", "-m", "15", "-e", "0.1"]),
]
RESUMED_FROM = {"resumed": "plain"}


def run(command, directory):
    done = subprocess.run(command, cwd=directory, capture_output=True, timeout=1200)
    return done.returncode, FREE_MEMORY.sub(b"Vrij geheugen: - bytes", done.stdout), done.stderr


def files_in(directory):
    found = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, directory)] = f.read()
    return found


def result_base(directory):
    """The base name of the result set a run wrote (rolle000.wt ...)."""
    bases = sorted(n[:-3] for n in os.listdir(directory) if n.endswith(".wt"))
    return bases[0] if bases else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("symprop", "analyse", "other_symprop", "other_analyse"):
        parser.add_argument(name)
    parser.add_argument("--emulator", default="", help="the command that runs the other build")
    args = parser.parse_args()
    started = time.monotonic()
    emulator = shlex.split(args.emulator)
    with tempfile.TemporaryDirectory() as work:
        # Both copies are called "symprop" and "symprop-analyse": the programs
        # name themselves after the invocation path.
        machines = {}
        for machine, symprop, analyse, prefix in (("here", args.symprop, args.analyse, []),
                                                  ("other", args.other_symprop,
                                                   args.other_analyse, emulator)):
            bin_dir = os.path.join(work, machine + "-bin")
            os.makedirs(bin_dir)
            shutil.copy2(symprop, os.path.join(bin_dir, "symprop"))
            shutil.copy2(analyse, os.path.join(bin_dir, "symprop-analyse"))
            machines[machine] = (prefix + [os.path.join(bin_dir, "symprop")],
                                 prefix + [os.path.join(bin_dir, "symprop-analyse")])
        compared = 0

        def same(label, results):
            nonlocal compared
            here, other = results["here"], results["other"]
            for part, x, y in zip(("exit status", "standard output", "standard error"), here[:3],
                                  other[:3]):
                if x != y:
                    sys.exit(f"{label}: the {part} differs:\n--- here\n{x!r}\n--- other\n{y!r}")
            if here[3].keys() != other[3].keys():
                sys.exit(f"{label}: other files written: {sorted(here[3])} against {sorted(other[3])}")
            for name in here[3]:
                if here[3][name] != other[3][name]:
                    sys.exit(f"{label}: file {name} differs")
            compared += 1
            print(f"same bytes: {label} ({len(here[3])} files, status {here[0]})", flush=True)

        bases = {}
        for name, corpus, options in TRAININGS:
            results = {}
            for machine, (symprop, _) in machines.items():
                directory = os.path.join(work, machine, name)
                os.makedirs(directory)
                if corpus == "odd.pat":
                    with open(os.path.join(directory, corpus), "w") as f:
                        f.write(odd_corpus())
                else:
                    shutil.copy(os.path.join(EXAMPLES, corpus), directory)
                extra = []
                if name in RESUMED_FROM:
                    source = os.path.join(work, machine, RESUMED_FROM[name])
                    base = bases[RESUMED_FROM[name]]
                    for ext in (".wt", ".vec"):
                        shutil.copy(os.path.join(source, base + ext), directory + "/start" + ext)
                    extra = ["-w", "start.wt", "-l", "start.vec"]
                status, out, err = run(symprop + ["-p", corpus] + options + extra, directory)
                results[machine] = (status, out, err, files_in(directory))
                bases[name] = result_base(directory)
            same(f"training {name}", results)

        # The analyses, each machine's analyser on its own machine's files.
        def analyses(name, corpus):
            base = bases[name]
            jobs = [("test", ["-t", "-p", corpus, "-w", base + ".wt", "-l", base + ".vec",
                              "-o", "t", "-f"])]
            if corpus.startswith("rollen"):
                categories = ["-K", "rollen.cat"]
                jobs.append(("test with categories", ["-t", "-p", corpus, "-w", base + ".wt",
                                                      "-l", base + ".vec", "-q", "0.2", "-o",
                                                      "tk", "-f"] + categories))
                for linkage in ("average", "complete", "single", "ward"):
                    jobs.append((f"cluster {linkage}", ["-c", "-l", base + ".vec", "-M", linkage,
                                                        "-P", "99", "-o", "c-" + linkage,
                                                        "-f"] + categories))
            else:
                jobs.append(("cluster", ["-c", "-l", base + ".vec", "-b", "2", "-o", "c", "-f"]))
            jobs.append(("projection pca", ["-j", "-l", base + ".vec", "-o", "jp", "-f"]))
            jobs.append(("projection mds", ["-j", "-l", base + ".vec", "-Y", "mds", "-o", "jm",
                                            "-f"]))
            if os.path.isdir(os.path.join(work, "here", name, base)):
                jobs.append(("test on the snapshots", ["-t", "-p", corpus, "-u", base, "-o", "ts",
                                                       "-f"]))
            return jobs

        for name, corpus, _ in TRAININGS:
            if bases[name] is None:
                continue
            for label, arguments in analyses(name, corpus):
                results = {}
                for machine, (_, analyse) in machines.items():
                    directory = os.path.join(work, machine, name)
                    if corpus.startswith("rollen"):
                        shutil.copy(os.path.join(EXAMPLES, "rollen.cat"), directory)
                    before = files_in(directory)
                    status, out, err = run(analyse + arguments, directory)
                    new = {k: v for k, v in files_in(directory).items()
                           if k not in before or before[k] != v}
                    results[machine] = (status, out, err, new)
                same(f"{label} of {name}", results)
        results = {}
        for machine, (_, analyse) in machines.items():
            directory = os.path.join(work, machine)
            logs = [os.path.join(name, bases[name] + ".log") for name, _, _ in TRAININGS
                    if bases[name] is not None]
            status, out, err = run(analyse + ["-R", "-o", "runs", "-f"] + logs, directory)
            results[machine] = (status, out, err, {k: v for k, v in files_in(directory).items()
                                                   if k.startswith("runs")})
        same("runs table", results)
    print(f"{compared} comparisons, every byte the same "
          f"({time.monotonic() - started:.0f} s)")


if __name__ == "__main__":
    main()
