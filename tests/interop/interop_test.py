"""The analyser's tables as researchers read them, and its figures against the
libraries they trust.

Part one reads every table each analyser command writes with the reader
settings the README gives, in pandas and in R, on a corpus whose words look
like missing values, booleans, numbers, quotes and comments, and compares
every cell with what the analyser meant: the exact text for text columns (a
corpus word where the column holds words), the exact number for the others.
Part two checks the cluster job's figures on random vector files (exact
ties; 2,000 words) and on small trained runs against scipy (linkage, fcluster,
cophenet, pearsonr, spearmanr), sklearn (adjusted_rand_score) and numpy
(means, deviations with ddof=1).

Run by /usr/bin/python3 with Debian's python3-numpy, python3-pandas,
python3-scipy and python3-sklearn, and Rscript from r-base-core; exits 77
(skipped) when one of them is missing.
"""

import argparse
import csv
import glob
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# ---------------------------------------------------------------------------
# The commands and the tables they write
#
# One row per analyser command: its job as the README's table of text
# columns names it, its arguments ("{base}" becomes the table base), and for
# every table it writes, the columns read as text with their kind; these must
# be the README's text columns of that table (those the table has), which the
# tables are read with. Every other column must read as numbers. A table the
# command writes but the row does not name fails the test, so a new table is
# one entry here.
#
# Kinds: "word" a corpus word (reserved ones included), "words" corpus words
# separated by blanks, "category" a category of the category file or empty,
# "text" any text (run names, seeds, method names).

RUN_CELLS = {"run": "text", "seed": "text"}

COMMANDS = [
    {
        "name": "cluster job, three runs with categories",
        "job": "-c",
        "args": ["-c", "-K", "vreemd.cat", "-l", "vreem000.vec", "-l", "vreem001.vec",
                 "-l", "vreem002.vec", "-P", "199", "-o", "{base}"],
        "tables": {
            "linkage": RUN_CELLS,
            "clusters": {**RUN_CELLS, "word": "word", "category": "category"},
            "neighbours": {**RUN_CELLS, "word": "word", "neighbour": "word"},
            "scores": {**RUN_CELLS, "linkage": "text"},
            "overeenstemming": {"run_a": "text", "seed_a": "text", "run_b": "text",
                                "seed_b": "text"},
        },
    },
    {
        "name": "cluster job, one run",
        "job": "-c",
        "args": ["-c", "-l", "vreem000.vec", "-M", "ward", "-C", "4", "-o", "{base}"],
        "tables": {
            "linkage": {},
            "clusters": {"word": "word"},
            "neighbours": {"word": "word", "neighbour": "word"},
            "scores": {**RUN_CELLS, "linkage": "text"},
        },
    },
    {
        "name": "test job, two runs with categories",
        "job": "-t",
        "args": ["-t", "-p", "vreemd.pat", "-w", "vreem000.wt", "-l", "vreem000.vec",
                 "-w", "vreem001.wt", "-l", "vreem001.vec", "-K", "vreemd.cat", "-o", "{base}"],
        "tables": {
            "slots": {**RUN_CELLS, "input": "words", "target": "word", "decoded": "word"},
            "woorden": {**RUN_CELLS, "word": "word"},
            "runs": RUN_CELLS,
            "categorieen": {**RUN_CELLS, "target_category": "category",
                            "decoded_category": "category"},
        },
    },
    {
        "name": "test job, one run",
        "job": "-t",
        "args": ["-t", "-p", "vreemd.pat", "-w", "vreem002.wt", "-l", "vreem002.vec",
                 "-o", "{base}"],
        "tables": {
            "slots": {"input": "words", "target": "word", "decoded": "word"},
            "woorden": {"word": "word"},
            "runs": RUN_CELLS,
        },
    },
    {
        "name": "curve job",
        "job": "-k",
        "args": ["-k", "-i", "run.txt", "-o", "{base}"],
        "tables": {"curve": {}},
    },
    {
        "name": "curve job, two captures",
        "job": "-k",
        "args": ["-k", "-i", "run.txt", "-i", "run2.txt", "-o", "{base}"],
        "tables": {"curve": {"capture": "text"}},
    },
    {
        "name": "vectors job, two runs",
        "job": "-d",
        "args": ["-d", "-l", "vreem000.vec", "-l", "vreem001.vec", "-o", "{base}"],
        "tables": {"vectoren": {**RUN_CELLS, "word": "word"}},
    },
    {
        "name": "vectors job",
        "job": "-d",
        "args": ["-d", "-l", "vreem000.vec", "-o", "{base}"],
        "tables": {"vectoren": {"word": "word"}},
    },
    {
        "name": "projection job, two runs with categories",
        "job": "-j",
        "args": ["-j", "-K", "vreemd.cat", "-l", "vreem000.vec", "-l", "vreem001.vec",
                 "-o", "{base}"],
        "tables": {
            "projectie": {**RUN_CELLS, "word": "word", "category": "category"},
            "assen": {**RUN_CELLS, "source": "text", "method": "text"},
        },
    },
    {
        "name": "projection job by classical scaling",
        "job": "-j",
        "args": ["-j", "-Y", "mds", "-l", "vreem002.vec", "-o", "{base}"],
        "tables": {"projectie": {"word": "word"}, "assen": {"source": "text", "method": "text"}},
    },
    {
        "name": "test job over the snapshots of two runs",
        "job": "-t -u",
        "args": ["-t", "-p", "vreemd.pat", "-u", "vreem005", "-u", "vreem006", "-K", "vreemd.cat",
                 "-o", "{base}"],
        "tables": {"tussenstanden": RUN_CELLS,
                   "categorieen": {**RUN_CELLS, "target_category": "category",
                                   "decoded_category": "category"}},
    },
    {
        "name": "cluster job over the snapshots of two runs",
        "job": "-c -K -u",
        "args": ["-c", "-K", "vreemd.cat", "-u", "vreem005", "-u", "vreem006", "-o", "{base}"],
        "tables": {"tussenstanden": {**RUN_CELLS, "linkage": "text"}},
    },
    {
        "name": "hidden activations with the mean per word of slot 1",
        "job": "-H",
        "args": ["-H", "-p", "vreemd.pat", "-w", "vreem000.wt", "-l", "vreem000.vec", "-U", "1",
                 "-o", "{base}"],
        "tables": {"verborgen": {"name": "text", "input": "words"},
                   "verborgen-woorden": {"word": "word"}},
    },
    {
        "name": "runs table of three runs",
        "job": "-R",
        "args": ["-R", "vreem000.log", "vreem001.log", "vreem002.log", "-o", "{base}"],
        "tables": {"runs": {**RUN_CELLS, "p": "text", "w": "text", "l": "text",
                            "einde": "text"}},
    },
]

# The corpus: words that readers like to turn into something else.
ODD_WORDS = ["NA", "nan", "null", "TRUE", "007", "1e5", '"quote"', "o'neil", "#hash",
             "café", "naïve", "Øresund", "straße"]
CORPUS = [
    "NA eet nan", "null eet TRUE", "007 ziet 1e5", '"quote" ziet o\'neil',
    "café eet #hash", "naïve ziet Øresund", "straße eet NA", "nan ziet null",
    "TRUE eet 007", '1e5 ziet "quote"', "o'neil eet café", "#hash ziet naïve",
    "Øresund eet straße",
]
# Categories with odd names too; the verbs have none (clustered, not scored).
CATEGORIES = {
    "NA": "NA", "nan": "NA", "null": "NA", "TRUE": "NA",
    "007": "007", "1e5": "007", '"quote"': "007", "o'neil": "007",
    "#hash": "#x", "café": "#x", "naïve": "#x", "Øresund": "#x", "straße": "#x",
}
RESERVED = ["!NILL", "!ANY"]

failures = []
# What part two compared, by kind, for the summary (a check that compares
# nothing would pass silently).
compared = {}


def count(kind, number=1):
    compared[kind] = compared.get(kind, 0) + number


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


# ---------------------------------------------------------------------------
# Running the programs


def run(command, cwd, stdout=None):
    result = subprocess.run(command, cwd=cwd, stdout=stdout or subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise SystemExit("command failed: %s\n%s" % (" ".join(command),
                                                    result.stderr.decode("utf-8", "replace")))
    return result


def make_corpus(work, symprop):
    with open(os.path.join(work, "vreemd.pat"), "w", encoding="utf-8") as f:
        f.write("# words that readers like to change\n")
        for line in CORPUS:
            f.write("%s / %s\n" % (line, line))
    with open(os.path.join(work, "vreemd.cat"), "w", encoding="utf-8") as f:
        for word, category in CATEGORIES.items():
            f.write("%s\t%s\n" % (word, category))
    for seed in (1, 2, 3):
        run([symprop, "-p", "vreemd.pat", "-m", "1500", "-S", str(seed), "-z"], work)
    with open(os.path.join(work, "run.txt"), "wb") as out:
        run([symprop, "-p", "vreemd.pat", "-m", "200", "-s", "50", "-S", "4"], work, stdout=out)
    with open(os.path.join(work, "run2.txt"), "wb") as out:
        run([symprop, "-p", "vreemd.pat", "-m", "300", "-s", "100", "-S", "5"], work, stdout=out)
    # Two runs with snapshots, vreem005 and vreem006.
    for seed in (6, 7):
        run([symprop, "-p", "vreemd.pat", "-m", "400", "-u", "100", "-S", str(seed), "-z"], work)


# ---------------------------------------------------------------------------
# Part one: every table read back by pandas and R


def raw_table(path):
    """The cells as written: lines split at every tab, the header first."""
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    check(text.endswith("\n"), "%s does not end in a line end" % path)
    rows = [line.split("\t") for line in text[:-1].split("\n")]
    for number, row in enumerate(rows):
        check(len(row) == len(rows[0]), "%s line %d has %d cells, the header %d"
              % (path, number + 1, len(row), len(rows[0])))
    return rows


NUMERAL = re.compile(r"^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$")


README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")

# The lines of the README's recipes that the readers below repeat, exactly.
README_RECIPE = [
    'encoding="utf-8", encoding_errors="surrogateescape",',
    'keep_default_na=False, na_values=[""], quoting=csv.QUOTE_NONE,',
    'float_precision="round_trip", dtype={c: str for c in text})',
    'slots[text] = slots[text].fillna("")',
    'test-slots.tsv", quote = "",',
    'na.strings = character(0), encoding = "UTF-8",',
    'colClasses = c(input = "character", target = "character",',
]


def readme_text_columns():
    """The README's table of text columns: {(job, table): [columns]}; and
    a check that its recipes are the ones read with here."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    for line in README_RECIPE:
        check(line in text, "README: the recipe has no line %r" % line)
    columns = {}
    for job, table, cells in re.findall(r"^\| `([^`]+)`: `BASE-([a-z-]+)\.tsv` \| (.*) \|$", text,
                                        re.M):
        columns[(job, table)] = re.findall(r"`([^`]+)`", cells)
    check(len(columns) > 10, "README: no table of text columns")
    return columns


def read_with_pandas(path, text_columns):
    # The README's settings, exactly.
    import pandas
    text = list(text_columns)
    frame = pandas.read_csv(path, sep="\t",
                            encoding="utf-8", encoding_errors="surrogateescape",
                            keep_default_na=False, na_values=[""], quoting=csv.QUOTE_NONE,
                            float_precision="round_trip", dtype={c: str for c in text})
    frame[text] = frame[text].fillna("")
    return frame


R_READER = r"""
args <- commandArgs(trailingOnly = TRUE)
tables <- strsplit(readLines(args[1], encoding = "UTF-8"), "\t", fixed = TRUE)
out <- file(args[2], open = "w")
for (entry in tables) {
    path <- entry[1]
    text <- entry[-1]
    classes <- if (length(text) == 0) NA else setNames(rep("character", length(text)), text)
    # The README's settings, exactly.
    d <- read.delim(path, quote = "", na.strings = character(0), colClasses = classes,
                    encoding = "UTF-8")
    writeLines(paste0("T\t", path), out, useBytes = TRUE)
    for (name in names(d)) {
        x <- d[[name]]
        writeLines(paste0("C\t", name, "\t", class(x)[1]), out, useBytes = TRUE)
        values <- if (is.character(x)) x else sprintf("%.17g", as.double(x))
        if (length(values) > 0) writeLines(paste0("V\t", values), out, useBytes = TRUE)
    }
}
close(out)
"""


def read_with_r(rscript, work, tables):
    """tables: (path, text columns) pairs; returns {path: [(name, class, values)]}."""
    script = os.path.join(work, "read_tables.R")
    with open(script, "w", encoding="utf-8") as f:
        f.write(R_READER)
    table_list = os.path.join(work, "tables.txt")
    with open(table_list, "w", encoding="utf-8") as f:
        for path, text_columns in tables:
            f.write("\t".join([path] + list(text_columns)) + "\n")
    dump = os.path.join(work, "dump.txt")
    run([rscript, "--vanilla", script, table_list, dump], work)
    result = {}
    with open(dump, encoding="utf-8", newline="") as f:
        for line in f.read().split("\n")[:-1]:
            kind, _, rest = line.partition("\t")
            if kind == "T":
                columns = result.setdefault(rest, [])
            elif kind == "C":
                name, _, r_class = rest.partition("\t")
                columns.append((name, r_class, []))
            else:
                columns[-1][2].append(rest)
    return result


def meant(kind, cell, vocabulary, categories):
    """Whether a text cell holds what its kind means."""
    if kind == "word":
        return cell in vocabulary
    if kind == "words":
        return all(word in vocabulary for word in cell.split(" "))
    if kind == "category":
        return cell == "" or cell in categories
    return True


def check_number_parsers(work, rscript):
    """What the README says of the parsers: pandas with its settings reads
    every number exactly, R's parser at most one unit in the last place off,
    a few in 100,000 (of doubles written to 17 significant digits, as the
    tables write the figures computed in double)."""
    import random
    generator = random.Random(29)
    values = [generator.random() * 10.0 ** generator.randint(-6, 6) for _ in range(50000)]
    path = os.path.join(work, "getallen.tsv")
    with open(path, "w", encoding="utf-8") as f:
        f.write("x\n" + "".join(repr(v) + "\n" for v in values))
    pandas_values = list(read_table(path)["x"])
    check(pandas_values == values, "pandas misreads %d of %d numbers"
          % (sum(a != b for a, b in zip(pandas_values, values)), len(values)))
    r_values = [float(v) for v in read_with_r(rscript, work, [(path, [])])[path][0][2]]
    off = [(a, b) for a, b in zip(values, r_values) if a != b]
    check(all(abs(a - b) <= math.ulp(a) for a, b in off), "R misreads beyond one unit: %s"
          % [(a, b) for a, b in off if abs(a - b) > math.ulp(a)][:3])
    check(len(off) <= len(values) / 1000, "R misreads %d of %d numbers" % (len(off), len(values)))
    print("R read %d of %d numbers one unit in the last place off, pandas none"
          % (len(off), len(values)))


def check_tables_read_back(work, analyse, rscript):
    vocabulary = set(ODD_WORDS) | {"eet", "ziet"} | set(RESERVED)
    categories = set(CATEGORIES.values())
    listed = readme_text_columns()
    to_read = []  # (path, text columns, kinds, raw rows)
    for number, command in enumerate(COMMANDS):
        base = "t%d" % number
        run([analyse] + [a.replace("{base}", base) for a in command["args"]], work)
        written = sorted(os.path.basename(p)[len(base) + 1:-4]
                         for p in glob.glob(os.path.join(work, base + "-*.tsv")))
        check(written == sorted(command["tables"]),
              "%s wrote the tables %s, the list names %s"
              % (command["name"], written, sorted(command["tables"])))
        for table, kinds in command["tables"].items():
            path = os.path.join(work, "%s-%s.tsv" % (base, table))
            if not os.path.exists(path):
                continue
            rows = raw_table(path)
            readme = listed.get((command["job"], table))
            if not check(readme is not None, "README: no text columns of %s BASE-%s.tsv"
                         % (command["job"], table)):
                readme = []
            text_columns = [c for c in rows[0] if c in readme]
            check(sorted(text_columns) == sorted(kinds),
                  "%s (%s): the README's text columns %s, the table's %s"
                  % (table, command["name"], text_columns, sorted(kinds)))
            for column in kinds:
                check(column in rows[0], "%s: no column %s" % (path, column))
            to_read.append((path, text_columns, kinds, rows, command["name"]))

    r_tables = read_with_r(rscript, work, [(t[0], t[1]) for t in to_read])
    cells = 0
    odd_seen = set()
    r_misreads = []
    for path, text_columns, kinds, rows, name in to_read:
        where = "%s (%s)" % (os.path.basename(path), name)
        header, body = rows[0], rows[1:]
        frame = read_with_pandas(path, text_columns)
        check(list(frame.columns) == header, "%s: pandas reads the columns %s"
              % (where, list(frame.columns)))
        check(len(frame) == len(body), "%s: pandas reads %d rows of %d"
              % (where, len(frame), len(body)))
        r_columns = r_tables.get(path, [])
        check([c[0] for c in r_columns] == header, "%s: R reads the columns %s"
              % (where, [c[0] for c in r_columns]))
        for index, column in enumerate(header):
            raw = [row[index] for row in body]
            pandas_values = list(frame[column]) if column in frame else []
            r_name, r_class, r_values = (r_columns[index] if index < len(r_columns)
                                         else (column, "missing", []))
            check(len(r_values) == len(raw), "%s: R reads %d cells of %s, not %d"
                  % (where, len(r_values), column, len(raw)))
            if column in kinds:
                for row, cell in enumerate(raw):
                    cells += 1
                    if cell in ODD_WORDS:
                        odd_seen.add(cell)
                    check(meant(kinds[column], cell, vocabulary, categories),
                          "%s row %d: %s is %r, not a %s" % (where, row + 1, column, cell,
                                                            kinds[column]))
                    if row < len(pandas_values):
                        check(isinstance(pandas_values[row], str)
                              and pandas_values[row] == cell,
                              "%s row %d: pandas reads %s %r as %r"
                              % (where, row + 1, column, cell, pandas_values[row]))
                    if row < len(r_values):
                        check(r_values[row] == cell, "%s row %d: R reads %s %r as %r"
                              % (where, row + 1, column, cell, r_values[row]))
                check(r_class == "character", "%s: R reads %s as %s" % (where, column, r_class))
                continue
            # A column of numbers: every cell a numeral, read as that number,
            # or empty (a figure a row does not have), read as missing.
            gaps = "" in raw
            numeric = check(frame[column].dtype.kind in "iuf",
                            "%s: pandas reads %s as %s, not numbers"
                            % (where, column, frame[column].dtype))
            numeric &= check(r_class in ("numeric", "integer") or gaps and r_class == "logical",
                             "%s: R reads %s as %s, not numbers" % (where, column, r_class))
            for row, cell in enumerate(raw):
                cells += 1
                if cell == "":
                    if row < len(pandas_values):
                        check(pandas_values[row] != pandas_values[row],
                              "%s row %d: pandas reads the empty %s as %r"
                              % (where, row + 1, column, pandas_values[row]))
                    if row < len(r_values):
                        check(r_values[row] == "NA", "%s row %d: R reads the empty %s as %s"
                              % (where, row + 1, column, r_values[row]))
                    continue
                if not check(NUMERAL.match(cell), "%s row %d: %s holds %r, not a numeral"
                             % (where, row + 1, column, cell)):
                    continue
                if numeric and row < len(pandas_values):
                    check(float(pandas_values[row]) == float(cell),
                          "%s row %d: pandas reads %s %s as %r"
                          % (where, row + 1, column, cell, pandas_values[row]))
                if numeric and row < len(r_values):
                    # R's parser is not exact (README): one unit in the last
                    # place at most, and counted.
                    r_value, value = float(r_values[row]), float(cell)
                    if r_value != value:
                        r_misreads.append((cell, r_values[row]))
                    check(abs(r_value - value) <= math.ulp(value),
                          "%s row %d: R reads %s %s as %s"
                          % (where, row + 1, column, cell, r_values[row]))
    check(odd_seen == set(ODD_WORDS), "words never seen in a table: %s"
          % sorted(set(ODD_WORDS) - odd_seen))
    print("read back %d tables of %d commands, %d cells, in pandas and R"
          % (len(to_read), len(COMMANDS), cells))
    print("R read %d numbers one unit in the last place off%s"
          % (len(r_misreads), (": " + ", ".join("%s as %s" % m for m in r_misreads[:5]))
             if r_misreads else ""))


# ---------------------------------------------------------------------------
# Part two: the figures against scipy, sklearn and numpy

METHODS = ["average", "complete", "single", "ward"]


def read_table(path, text_columns=()):
    """The table by the README's recipe, with those of `text_columns` it has."""
    with open(path, encoding="utf-8", newline="") as f:
        header = f.readline().rstrip("\n").split("\t")
    return read_with_pandas(path, [c for c in text_columns if c in header])


def check_other_encodings(work, analyse):
    """Words in Latin-1 beside UTF-8 ones (a corpus as it came): the README's
    pandas recipe reads the table the analyser writes of them, every word's
    bytes given back as they were."""
    words = [b"caf\xe9", b"na\xc3\xafef", b"\xe9t\xe9", b"soep"]
    vectors = b"1\n!NILL\n0.05\n!ANY\n0.5\n" + b"".join(
        w + b"\n0.%d\n" % (n + 1) for n, w in enumerate(words))
    with open(os.path.join(work, "talen.vec"), "wb") as f:
        f.write(vectors)
    run([analyse, "-d", "-l", "talen.vec", "-o", "talen", "-f"], work)
    frame = read_with_pandas(os.path.join(work, "talen-vectoren.tsv"), ["word"])
    got = [w.encode("utf-8", "surrogateescape") for w in frame["word"]]
    check(got == [b"!NILL", b"!ANY"] + words or got == words,
          "encodings: the words read back as %r" % got)
    count("words in other encodings read back", len(words))


def write_vectors(path, names, points):
    """A vectors file of float32 points, written so that each reads back exactly."""
    import numpy
    with open(path, "w", encoding="utf-8") as f:
        f.write("%d\n" % points.shape[1])
        for name, point in zip(names, points):
            f.write(name + "\n")
            for value in point:
                f.write("%.9g\n" % float(numpy.float32(value)))


def vectors_as_read(work, analyse, vectors_file, words):
    """The float vectors of `words` as the analyser reads them, in double."""
    import numpy
    base = "vec-" + os.path.basename(vectors_file)
    run([analyse, "-d", "-l", vectors_file, "-o", base, "-f"], work)
    frame = read_table(os.path.join(work, base + "-vectoren.tsv"), ["word"])
    by_word = {w: numpy.array(row[1:], dtype=numpy.float32)
               for w, row in zip(frame["word"], frame.itertuples(index=False))}
    return numpy.array([by_word[w] for w in words], dtype=numpy.float64)


def leaf_sets(linkage_matrix, n):
    """Per merge the pair of leaf sets it joins."""
    members = [frozenset([i]) for i in range(n)]
    merges = []
    for left, right in linkage_matrix[:, :2].astype(int):
        merges.append(frozenset([members[left], members[right]]))
        members.append(members[left] | members[right])
    return merges


def linkage_distance(points, left, right, method):
    import numpy
    a, b = points[sorted(left)], points[sorted(right)]
    d = numpy.sqrt(((a[:, None, :] - b[None, :, :]) ** 2).sum(axis=2))
    if method == "average":
        return d.mean()
    if method == "complete":
        return d.max()
    if method == "single":
        return d.min()
    centre = numpy.linalg.norm(a.mean(axis=0) - b.mean(axis=0))
    return math.sqrt(2.0 * len(a) * len(b) / (len(a) + len(b))) * centre


def close(a, b, relative=1e-12):
    return abs(a - b) <= relative * max(abs(a), abs(b)) or abs(a - b) <= 1e-300


def same_partition(one, two):
    """Whether two labellings make the same partition."""
    pairs = set(zip(one, two))
    return len(pairs) == len(set(one)) == len(set(two))


def vectors_file_words(work, analyse, vectors_file):
    """The words the cluster job clusters by default: all but the reserved ones."""
    base = "vec-" + os.path.basename(vectors_file)
    run([analyse, "-d", "-l", vectors_file, "-o", base, "-f"], work)
    frame = read_table(os.path.join(work, base + "-vectoren.tsv"), ["word"])
    return [w for w in frame["word"] if w not in RESERVED]


def untied_cut(tree, wanted):
    """The number of clusters nearest `wanted` whose cut falls between two
    merges of different heights, where fcluster(maxclust) cuts the same."""
    n = len(tree) + 1
    for k in sorted(range(2, n - 1), key=lambda k: (abs(k - wanted), k)):
        if tree[n - k - 1, 2] < tree[n - k, 2] and not close(tree[n - k - 1, 2], tree[n - k, 2]):
            return k
    return wanted


def check_linkage(work, analyse, label, vectors_file, wanted):
    """Every method's linkage table, cut and cophenetic correlation."""
    from scipy.cluster.hierarchy import cophenet, fcluster, linkage
    from scipy.spatial.distance import pdist
    notes = []
    words = vectors_file_words(work, analyse, vectors_file)
    n = len(words)
    points = vectors_as_read(work, analyse, vectors_file, words)
    for method in METHODS:
        theirs = linkage(points, method=method)
        clusters = untied_cut(theirs, wanted)
        base = "lk-%s-%s" % (label, method)
        run([analyse, "-c", "-l", vectors_file, "-M", method, "-C", str(clusters), "-b", "1",
             "-o", base, "-f"], work)
        ours = read_table(os.path.join(work, base + "-linkage.tsv")).to_numpy(dtype=float)
        cut = read_table(os.path.join(work, base + "-clusters.tsv"), ["word"])
        check(list(cut["word"]) == words, "%s, %s: other words clustered" % (label, method))
        where = "%s, %s" % (label, method)
        # Merges identical up to the first step a tie decides; heights to
        # 1e-12 relative up to there.
        our_merges, their_merges = leaf_sets(ours, n), leaf_sets(theirs, n)
        diverged = None
        for step in range(n - 1):
            if our_merges[step] != their_merges[step]:
                ours_pair, theirs_pair = tuple(our_merges[step]), tuple(their_merges[step])
                d_ours = linkage_distance(points, *ours_pair, method)
                d_theirs = linkage_distance(points, *theirs_pair, method)
                if check(close(d_ours, d_theirs), "%s: merge %d joins clusters at %r where "
                         "scipy joins a pair at %r" % (where, step, d_ours, d_theirs)):
                    diverged = step
                break
            if not check(close(ours[step, 2], theirs[step, 2]),
                         "%s: merge %d at %r, scipy %r" % (where, step, ours[step, 2],
                                                          theirs[step, 2])):
                break
            check(ours[step, 3] == theirs[step, 3], "%s: merge %d size" % (where, step))
            count("merges and heights against scipy's linkage")
        if diverged is not None:
            notes.append("%s: a tie decides merge %d of %d" % (where, diverged, n - 1))
        # The cut against fcluster(maxclust): of scipy's tree, or of ours
        # where a tie parts the two before the cut.
        reference = theirs
        if diverged is not None and diverged <= n - clusters:
            reference = ours
            notes.append("%s: cut compared with fcluster of our tree (a tie parts the trees "
                         "before it)" % where)
        if close(reference[n - clusters - 1, 2], reference[n - clusters, 2]):
            notes.append("%s: cut not compared (every cut falls in a tie of heights)" % where)
        else:
            check(same_partition(list(cut["cluster"]),
                                 list(fcluster(reference, clusters, criterion="maxclust"))),
                  "%s: the cut into %d differs from fcluster's" % (where, clusters))
            count("cuts against fcluster(maxclust)")
        # The cophenetic correlation of our tree against scipy's cophenet.
        scores = read_table(os.path.join(work, base + "-scores.tsv"),
                            ["run", "seed", "linkage"])
        expected = cophenet(ours, pdist(points))[0]
        check(close(float(scores["cophenetic"][0]), expected),
              "%s: cophenetic correlation %r, scipy %r" % (where, scores["cophenetic"][0],
                                                          expected))
        count("cophenetic correlations against cophenet")
    return notes


def check_means(path, text_columns):
    """The rows gemiddelde and standaardafwijking against numpy (ddof=1); how many.
    A table with an epoch column has such a pair of rows for every epoch, over
    the runs' rows of that epoch."""
    import numpy
    frame = read_table(path, text_columns)
    first = frame.columns[0]
    labels = list(frame[first])
    if "gemiddelde" not in labels:
        return 0
    spread = frame[first].isin(["gemiddelde", "standaardafwijking"])
    by_epoch = "epoch" in frame.columns
    groups = ([frame["epoch"] == e for e in frame[spread]["epoch"].unique()] if by_epoch
              else [frame[first] == frame[first]])
    checked = 0
    for group in groups:
        runs = frame[group & ~spread]
        mean_row = frame[group & (frame[first] == "gemiddelde")].iloc[0]
        deviation_row = frame[group & (frame[first] == "standaardafwijking")].iloc[0]
        for column in frame.columns:
            if column in text_columns or (by_epoch and column == "epoch"):
                continue
            if column.endswith("_p"):
                # A p-value has no mean or spread: the mean row holds the
                # p-value of the runs' mean score (or nothing), the other none.
                combined = float(mean_row[column])
                check(combined != combined or 0 < combined <= 1,
                      "%s: %s of %s is %r" % (os.path.basename(path), mean_row[first], column,
                                              combined))
                check(numpy.isnan(float(deviation_row[column])), "%s: %s of %s is %r"
                      % (os.path.basename(path), deviation_row[first], column,
                         deviation_row[column]))
                checked += 1
                continue
            values = numpy.array([c for c in runs[column] if c == c], dtype=float)
            expected_mean = numpy.mean(values) if len(values) else None
            expected_deviation = numpy.std(values, ddof=1) if len(values) > 1 else None
            for row, expected in ((mean_row, expected_mean), (deviation_row, expected_deviation)):
                cell = row[column]
                if expected is None:
                    check(cell == "" or numpy.isnan(float(cell)),
                          "%s: %s of %s is %r over %d runs" % (os.path.basename(path), row[first],
                                                              column, cell, len(values)))
                else:
                    check(close(float(cell), expected, 1e-12) or abs(expected) < 1e-15
                          and abs(float(cell)) < 1e-15,
                          "%s: %s of %s is %r, numpy %r" % (os.path.basename(path), row[first],
                                                           column, cell, expected))
                checked += 1
    count("means and deviations against numpy", checked)
    return checked


def check_runs_agree(work, analyse, label, vectors_files, permutations, categories=None):
    """The agreement table, the category scores and the spread rows."""
    import numpy
    from scipy.spatial.distance import pdist, squareform
    from scipy.stats import pearsonr, spearmanr
    from sklearn.metrics import adjusted_rand_score
    base = "ag-" + label
    args = [analyse, "-c", "-b", "1", "-P", str(permutations), "-o", base, "-f"]
    for f in vectors_files:
        args += ["-l", f]
    if categories:
        args += ["-K", categories]
    run(args, work)
    clusters = read_table(os.path.join(work, base + "-clusters.tsv"),
                          ["run", "seed", "word", "category"])
    runs = {}
    for run_name, rows in clusters.groupby("run", sort=False):
        words = list(rows["word"])
        runs[run_name] = {
            "words": words,
            "cut": dict(zip(words, rows["cluster"])),
            "category": dict(zip(words, rows["category"])) if categories else {},
            "points": dict(zip(words, vectors_as_read(work, analyse,
                                                       vectors_file_of(vectors_files, run_name),
                                                       words))),
        }
    smallest = 1.0 / (permutations + 1)
    agreement = read_table(os.path.join(work, base + "-overeenstemming.tsv"),
                           ["run_a", "seed_a", "run_b", "seed_b"])
    pairs = agreement[~agreement["run_a"].isin(["gemiddelde", "standaardafwijking"])]
    check(len(pairs) == len(runs) * (len(runs) - 1) // 2, "%s: %d pairs" % (label, len(pairs)))
    for _, pair in pairs.iterrows():
        a, b = runs[pair["run_a"]], runs[pair["run_b"]]
        shared = [w for w in a["words"] if w in b["cut"]]
        where = "%s, %s and %s" % (label, pair["run_a"], pair["run_b"])
        check(int(pair["words"]) == len(shared), "%s: %s shared words, not %d"
              % (where, pair["words"], len(shared)))
        x = pdist(numpy.array([a["points"][w] for w in shared]))
        y = pdist(numpy.array([b["points"][w] for w in shared]))
        for column, expected in (("pearson", pearsonr(x, y)[0]),
                                 ("spearman", spearmanr(x, y)[0]),
                                 ("rand_index", adjusted_rand_score([a["cut"][w] for w in shared],
                                                                    [b["cut"][w] for w in shared]))):
            check(close(float(pair[column]), expected), "%s: %s %r, the library %r"
                  % (where, column, pair[column], expected))
            count("pairs of runs: %s" % column)
        p = float(pair["mantel_p"])
        check(smallest - 1e-15 <= p <= 1 and close(round(p * (permutations + 1)),
                                                   p * (permutations + 1)),
              "%s: Mantel p-value %r is no count of %d" % (where, p, permutations + 1))
    check_means(os.path.join(work, base + "-overeenstemming.tsv"),
                ["run_a", "seed_a", "run_b", "seed_b"])
    if categories:
        scores = read_table(os.path.join(work, base + "-scores.tsv"), ["run", "seed", "linkage"])
        for _, row in scores.iterrows():
            if row["run"] not in runs:
                continue
            r = runs[row["run"]]
            scored = [w for w in r["words"] if r["category"][w] != ""]
            labels = [r["category"][w] for w in scored]
            cut = [r["cut"][w] for w in scored]
            where = "%s, %s" % (label, row["run"])
            check(close(float(row["rand_index"]), adjusted_rand_score(labels, cut)),
                  "%s: rand_index %r, sklearn %r" % (where, row["rand_index"],
                                                    adjusted_rand_score(labels, cut)))
            # Purity and the nearest scored neighbour's category, in numpy.
            counts = {}
            for c, k in zip(cut, labels):
                counts.setdefault(c, {}).setdefault(k, 0)
                counts[c][k] += 1
            purity = sum(max(v.values()) for v in counts.values()) / len(scored)
            check(close(float(row["purity"]), purity), "%s: purity %r, numpy %r"
                  % (where, row["purity"], purity))
            d = squareform(pdist(numpy.array([r["points"][w] for w in scored])))
            numpy.fill_diagonal(d, numpy.inf)
            nearest = numpy.argmin(d, axis=1)  # the first of equally near ones
            share = numpy.mean([labels[i] == labels[j] for i, j in enumerate(nearest)])
            check(close(float(row["neighbour_share"]), share),
                  "%s: neighbour_share %r, numpy %r" % (where, row["neighbour_share"], share))
            # The separation: mean distance within a category over the mean
            # distance between categories, over the pairs of scored words.
            pairs_within = [d[i, j] for i in range(len(scored)) for j in range(i + 1, len(scored))
                            if labels[i] == labels[j]]
            pairs_between = [d[i, j] for i in range(len(scored))
                             for j in range(i + 1, len(scored)) if labels[i] != labels[j]]
            separation = numpy.mean(pairs_within) / numpy.mean(pairs_between)
            check(close(float(row["separation"]), separation), "%s: separation %r, numpy %r"
                  % (where, row["separation"], separation))
            count("category scores against sklearn and numpy")
            for column in ("purity_p", "rand_index_p", "neighbour_share_p", "separation_p"):
                p = float(row[column])
                check(smallest - 1e-15 <= p <= 1, "%s: %s %r" % (where, column, p))
        check_means(os.path.join(work, base + "-scores.tsv"), ["run", "seed", "linkage"])


def check_confusion(work, analyse):
    """The test job's confusion of categories against a pandas crosstab of its
    slots table: per run and summed over the runs ("samen")."""
    import pandas
    run([analyse, "-t", "-p", "vreemd.pat", "-w", "vreem000.wt", "-l", "vreem000.vec",
         "-w", "vreem001.wt", "-l", "vreem001.vec", "-K", "vreemd.cat", "-o", "cf", "-f"], work)
    text = ["run", "seed", "input", "target", "decoded"]
    slots = read_table(os.path.join(work, "cf-slots.tsv"), text)
    slots = slots[slots["target"].isin(CATEGORIES.keys())]
    slots = slots.assign(target_category=slots["target"].map(CATEGORIES),
                         decoded_category=slots["decoded"].map(CATEGORIES).fillna(""))
    table = read_table(os.path.join(work, "cf-categorieen.tsv"),
                       ["run", "seed", "target_category", "decoded_category"])
    order = list(dict.fromkeys(CATEGORIES.values())) + [""]
    check(any(slots["target_category"] != slots["decoded_category"]),
          "confusion: every slot decoded into its own category; nothing to compare")
    for run_name, rows in list(slots.groupby("run", sort=False)) + [("samen", slots)]:
        counts = pandas.crosstab(rows["target_category"], rows["decoded_category"])
        expected = []
        for target in order[:-1]:
            if target not in counts.index:
                continue
            total = counts.loc[target].sum()
            for decoded in order:
                n = int(counts.loc[target, decoded]) if decoded in counts.columns else 0
                expected.append([target, decoded, n, n / total])
        got = table[table["run"] == run_name][["target_category", "decoded_category", "count",
                                               "share"]].values.tolist()
        check(got == expected, "confusion of %s: %s, pandas %s" % (run_name, got, expected))
        count("confusion cells against pandas", len(expected))


def vectors_file_of(vectors_files, run_name):
    for f in vectors_files:
        if os.path.splitext(os.path.basename(f))[0] == os.path.basename(run_name):
            return f
    raise SystemExit("no vectors file for run %s" % run_name)


def check_against_libraries(work, analyse):
    import numpy
    random = numpy.random.default_rng(18)
    notes = []
    check_confusion(work, analyse)
    # Exact ties: 40 points on a 3 x 3 x 3 lattice, some of them twice.
    lattice = random.integers(0, 3, size=(40, 3)).astype(numpy.float32)
    write_vectors(os.path.join(work, "ties.vec"), ["t%d" % i for i in range(40)], lattice)
    # 2,000 words in 8 dimensions.
    many = random.standard_normal((2000, 8)).astype(numpy.float32)
    write_vectors(os.path.join(work, "many.vec"), ["w%d" % i for i in range(2000)], many)
    notes += check_linkage(work, analyse, "ties", "ties.vec", 6)
    notes += check_linkage(work, analyse, "many", "many.vec", 12)
    notes += check_linkage(work, analyse, "trained", "vreem000.vec", 4)

    # Pairs of runs: the trained ones with their categories; random ones that
    # share only part of their words, in other orders; lattices with ties.
    check_runs_agree(work, analyse, "trained",
                               ["vreem000.vec", "vreem001.vec", "vreem002.vec"], 99,
                               "vreemd.cat")
    names = ["w%d" % i for i in range(300)]
    for r in range(3):
        chosen = sorted(random.choice(300, size=250, replace=False), key=lambda _: random.random())
        write_vectors(os.path.join(work, "part%d.vec" % r), [names[i] for i in chosen],
                      random.standard_normal((250, 5)).astype(numpy.float32)
                      + numpy.array([[i % 4 for _ in range(5)] for i in chosen],
                                    dtype=numpy.float32))
    check_runs_agree(work, analyse, "part",
                                ["part0.vec", "part1.vec", "part2.vec"], 19)
    for r in range(2):
        write_vectors(os.path.join(work, "lattice%d.vec" % r), ["t%d" % i for i in range(40)],
                      random.integers(0, 3, size=(40, 3)).astype(numpy.float32))
    check_runs_agree(work, analyse, "lattice", ["lattice0.vec", "lattice1.vec"], 99)
    for number, _ in enumerate(COMMANDS):
        for path in glob.glob(os.path.join(work, "t%d-*.tsv" % number)):
            table = os.path.basename(path)[len("t%d-" % number):-4]
            kinds = COMMANDS[number]["tables"].get(table, {})
            check_means(path, list(kinds))
    for kind in sorted(compared):
        print("compared %6d %s" % (compared[kind], kind))
    for note in notes:
        print("note: " + note)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--symprop", required=True)
    parser.add_argument("--analyse", required=True)
    parser.add_argument("--rscript", default="/usr/bin/Rscript")
    parser.add_argument("--keep", help="work in this directory and keep it")
    options = parser.parse_args()
    missing = []
    for module in ("numpy", "pandas", "scipy", "sklearn"):
        try:
            __import__(module)
        except ImportError:
            missing.append(module)
    if not os.access(options.rscript, os.X_OK):
        missing.append(options.rscript)
    if missing:
        print("SKIPPED: missing %s (apt-get install python3-numpy python3-pandas python3-scipy "
              "python3-sklearn r-base-core)" % ", ".join(missing))
        return SKIPPED
    symprop, analyse = os.path.abspath(options.symprop), os.path.abspath(options.analyse)
    work = options.keep or tempfile.mkdtemp(prefix="symprop-interop-")
    os.makedirs(work, exist_ok=True)
    try:
        make_corpus(work, symprop)
        check_tables_read_back(work, analyse, options.rscript)
        check_number_parsers(work, options.rscript)
        check_other_encodings(work, analyse)
        check_against_libraries(work, analyse)
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
