#!/usr/bin/env python3
"""Compares two symprop binaries, normally the fast build and one built with
SYMPROP_PLAIN_ARITHMETIC=ON, on random corpora and settings: a run and its
continuation from the saved weights and vectors, under a frozen clock, must
print the same bytes (but the free memory) and save identical files.

    python3 bench/compare_plain.py FAST PLAIN COUNT SEED WORKDIR [JOBS]

Both binaries are run as `symprop` (the log records the command line), under
`faketime -f` at one instant, so that both draw the same random seed. Cases
that differ are kept under WORKDIR/N; WIDE=1 in the environment takes wide
networks (40..130 hidden units, vectors of 12..26) with fewer epochs.
"""
import os, random, subprocess, sys, shutil, filecmp
from concurrent.futures import ThreadPoolExecutor
FAST, PLAIN = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
COUNT = int(sys.argv[3]); SEED = int(sys.argv[4]); OUT = sys.argv[5]
JOBS = int(sys.argv[6]) if len(sys.argv) > 6 else 4
CLOCK = ["faketime", "-f", "2026-01-01 12:00:00"]

def corpus(rng):
    words = [f"w{i}" for i in range(rng.randint(3, 90))]
    slots = rng.randint(1, 7)
    lines = []
    for _ in range(rng.randint(2, 80)):
        ins = rng.randint(1, slots); outs = rng.randint(1, slots)
        lines.append(" ".join(rng.choice(words) for _ in range(ins)) + " / " +
                     " ".join(rng.choice(words) for _ in range(outs)))
    return "\n".join(lines) + "\n", len(lines)

def run(binary, directory, args):
    r = subprocess.run(CLOCK + ["symprop"] + args, cwd=directory, capture_output=True, env=dict(os.environ, PATH=os.path.dirname(binary) + ":" + os.environ["PATH"]))
    out = b"\n".join(l for l in r.stdout.split(b"\n") if b"Vrij geheugen" not in l)
    return r.returncode, out, r.stderr

def case(n):
    rng = random.Random(SEED * 100003 + n)
    text, patterns = corpus(rng)
    opts = []
    if os.environ.get("WIDE"):
        opts += ["-h", str(rng.randint(40, 130)), "-v", str(rng.randint(12, 26))]
    else:
        if rng.random() < 0.7: opts += ["-h", str(rng.randint(2, 48))]
        if rng.random() < 0.7: opts += ["-v", str(rng.randint(1, 14))]
    if rng.random() < 0.7: opts += ["-e", rng.choice(["0.5", "0.25", "1", "2", "0.125", "0.1", "0.3", "0.7", "3", "0.05", "1.5", "4"])]
    if rng.random() < 0.6: opts += ["-r", rng.choice(["0.3", "0.05", "1", "3", "8", "0.001", "20"])]
    if rng.random() < 0.4: opts += ["-n", rng.choice(["0.3", "1", "3", "6"])]
    if rng.random() < 0.5: opts += ["-q", rng.choice(["0.05", "0", "0.1", "0.3"])]
    opts += ["-s", str(rng.randint(1, 20))]
    scale = 0.15 if os.environ.get("WIDE") else 1
    epochs = max(1, int(rng.uniform(20, 4000) * scale / max(1, patterns) * 10))
    second = max(1, int(rng.uniform(10, 2000) * scale / max(1, patterns) * 10))
    d = os.path.join(OUT, str(n)); shutil.rmtree(d, ignore_errors=True)
    results = []
    for kind, binary in (("fast", FAST), ("plain", PLAIN)):
        k = os.path.join(d, kind); os.makedirs(k)
        with open(os.path.join(k, "c.pat"), "w") as f: f.write(text)
        a = run(binary, k, ["-p", "c.pat", "-m", str(epochs)] + opts)
        b = run(binary, k, ["-p", "c.pat", "-w", "c_pat000.wt", "-l", "c_pat000.vec", "-m", str(second)] + opts)
        results.append((a, b, k))
    (fa, fb, fk), (pa, pb, pk) = results
    problems = []
    if fa != pa: problems.append("first run output")
    if fb != pb: problems.append("continuation output")
    fl = sorted(os.listdir(fk)); pl = sorted(os.listdir(pk))
    if fl != pl: problems.append(f"files {fl} {pl}")
    else:
        for name in fl:
            if not filecmp.cmp(os.path.join(fk, name), os.path.join(pk, name), shallow=False):
                problems.append("file " + name)
    if fa[0] != 0 or fb[0] != 0: problems.append(f"exit {fa[0]} {fb[0]} {fa[2][:200]!r} {fb[2][:200]!r}")
    ok = not problems
    if ok: shutil.rmtree(d)
    return n, ok, problems, opts, epochs, second, patterns, fa[0], fb[0]

bad = 0
with ThreadPoolExecutor(JOBS) as pool:
    for n, ok, problems, opts, epochs, second, patterns, r1, r2 in pool.map(case, range(COUNT)):
        if not ok: bad += 1
        print(n, "ok" if ok else "DIFF " + ", ".join(problems), patterns, epochs, second, " ".join(opts), r1, r2, flush=True)
print("cases", COUNT, "differing", bad)
