#!/usr/bin/env python3
"""The analyser's tables as pandas and R read them with the settings the
README gives: a curve whose values overflowed to inf and nan comes out as
numbers, infinite and not-a-number, in both.

Usage: table_readers_test.py SYMPROP_ANALYSE
Exits 77 (skipped) when pandas or R is not installed.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

FORMAT = "%6i%9.2f%9.3f%6i%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f\n"
ROWS = [
    (0, 9.02, 0.639, 18, 0.178),
    (10, math.inf, math.inf, 123456789, math.inf),
    (20, math.nan, -math.nan, 5, -math.nan),
    (30, 7.25, 0.25, 3, -math.inf),
]


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or a == b


def main():
    analyse = sys.argv[1]
    try:
        import pandas
        import csv
    except ImportError:
        print("skipped: pandas is not installed (Debian: python3-pandas)")
        return SKIPPED
    if shutil.which("Rscript") is None:
        print("skipped: R is not installed (Debian: r-base-core)")
        return SKIPPED
    with tempfile.TemporaryDirectory() as work:
        capture = os.path.join(work, "run.txt")
        with open(capture, "w") as out:
            out.write(" Epoch   Totaal  Hoogste >0.15  Dev.W1  Dev.W2  Gem.W1  Gem.W2 Dev.Vec Gem.Vec\n")
            for epoch, total, highest, above, dev in ROWS:
                out.write(FORMAT % (epoch, total, highest, above, dev, 0.176, -0.002, 0.008, 0.04, 0.499))
        base = os.path.join(work, "uit")
        subprocess.run([analyse, "-k", "-i", capture, "-o", base], check=True)
        table = base + "-curve.tsv"
        expected = [[float(r[0]), r[1], r[2], float(r[3]), r[4]] for r in ROWS]

        # pandas: every column of the curve table is a number; -nan is read as
        # one once the column is taken as numbers.
        frame = pandas.read_csv(table, sep="\t", keep_default_na=False, quoting=csv.QUOTE_NONE)
        frame = frame.astype(float)
        got = frame[["epoch", "totaal", "hoogste", "boven", "dev_w1"]].values.tolist()
        for want, row in zip(expected, got):
            assert all(same(a, b) for a, b in zip(want, row)), (want, row)

        # R reads inf, -inf and -nan as numbers by itself.
        script = (
            'd <- read.delim(commandArgs(TRUE)[1], quote = "", na.strings = character(0));'
            "stopifnot(all(sapply(d, is.numeric)));"
            "stopifnot(identical(d$totaal[2], Inf), is.nan(d$totaal[3]), is.nan(d$hoogste[3]));"
            "stopifnot(identical(d$dev_w1[4], -Inf), identical(d$boven[2], 123456789L));"
            "stopifnot(!any(is.na(d$totaal[c(1, 2, 4)])));"
        )
        subprocess.run(["Rscript", "-e", script, table], check=True)
    print("pandas and R read inf, -inf and -nan as numbers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
