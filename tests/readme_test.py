#!/usr/bin/env python3
"""The README followed as a newcomer follows it, every command as typed.

    tests/readme_test.py SOURCE_DIR [--keep] [--section TITLE]

clones SOURCE_DIR (its committed state) into a scratch folder and runs the
command blocks of its README.md in order. Every section (a "##" or "###"
heading) starts in the clone's top folder with a fresh shell, HOME set to a
scratch folder of its own; the blocks of a section run one after another in
that shell, so that a "cd" or a variable of one block holds in the next, as
in a reader's terminal.

The README's fenced blocks say what they are:

    ```sh                 commands, run by bash
    ```python             run by the Python that runs this test (skipped
                          without pandas)
    ```r                  run by Rscript (skipped without R)
    ```text               shown only
    ```text output        what the section's last block printed
    ```text file=PATH     what the file PATH holds after that block

A command block preceded by the line

    <!-- readme test: skipped: REASON -->

is not run (a second host, a Slurm cluster); the reason is printed. An
indented code block is an error: every block must say what it is.

A block fails when one of its commands fails (the shell's ERR trap: a
command whose status a reader sees), or when it prints what the README
never shows a reader: an error of symprop or its analyser, a Python
traceback, a command or file not found. An output block is compared line
by line: its lines must follow one another in what a command block before
it printed on standard output, or on standard error (the last such block
first: the quick start's output is shown a section later), or in the file
(as the last command block left it), a line "..." (indented or not) standing for any number of lines and "..." within a
line for any text; trailing blanks, bells and the carriage-return progress
counters of what was printed are left out.

Exits 0 when every block passed, 1 otherwise, and 77 (skipped) when git or
bash is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP_MARK = re.compile(r"^<!-- readme test: skipped: (.*) -->$")
FENCE = re.compile(r"^```(\S*)\s*(.*)$")
HEADING = re.compile(r"^(##|###) (.*)$")
FORBIDDEN = [
    (re.compile(r"Error symprop(-analyse)?: "), "an error of symprop or its analyser"),
    (re.compile(r"Traceback \(most recent call last\)"), "a Python traceback"),
    (re.compile(r"command not found"), "a command not found"),
    (re.compile(r"No such file or directory"), "a file not found"),
    (re.compile(r"^Error in ", re.M), "an R error"),
]


class Block:
    def __init__(self, kind, info, text, line, skip):
        self.kind = kind  # sh, python, r, text
        self.info = info  # the words after the kind
        self.text = text
        self.line = line  # of the opening fence, from 1
        self.skip = skip  # the reason, or None


class Section:
    def __init__(self, title, line):
        self.title = title
        self.line = line
        self.blocks = []


def parse(readme):
    """The sections of the README with their blocks; errors for blocks that
    do not say what they are."""
    sections = [Section("(before the first heading)", 1)]
    errors = []
    lines = readme.split("\n")
    k = 0
    previous_blank = True
    while k < len(lines):
        line = lines[k]
        heading = HEADING.match(line)
        fence = FENCE.match(line)
        if heading:
            sections.append(Section(heading.group(2), k + 1))
        elif fence:
            kind, info = fence.group(1), fence.group(2)
            start = k
            body = []
            k += 1
            while k < len(lines) and lines[k] != "```":
                body.append(lines[k])
                k += 1
            if k == len(lines):
                errors.append(f"README.md:{start + 1}: a block that is never closed")
            skip = None
            if start > 0:
                mark = SKIP_MARK.match(lines[start - 1])
                if mark:
                    skip = mark.group(1)
            if kind not in ("sh", "python", "r", "text"):
                errors.append(f"README.md:{start + 1}: a block of kind '{kind}' "
                              "(sh, python, r or text)")
            sections[-1].blocks.append(Block(kind, info, "\n".join(body) + "\n", start + 1, skip))
        elif line.startswith("    ") and previous_blank and not in_list(lines, k):
            errors.append(f"README.md:{k + 1}: an indented code block (fence it and say "
                          "what it is)")
            while k + 1 < len(lines) and (lines[k + 1].startswith("    ") or not lines[k + 1]):
                k += 1
        previous_blank = not line.strip()
        k += 1
    return sections, errors


def in_list(lines, k):
    """Whether the indented line k continues a list item above it."""
    j = k - 1
    while j >= 0 and (not lines[j].strip() or lines[j].startswith(" ")):
        if re.match(r"^\s*([-*]|\d+\.) ", lines[j]):
            return True
        j -= 1
    return j >= 0 and re.match(r"^([-*]|\d+\.) ", lines[j]) is not None


def printed(text):
    """What a reader reads on the terminal: the last of each line's
    carriage-return overwrites, no bells, no trailing blanks."""
    lines = []
    for line in text.replace("\a", "").split("\n"):
        lines.append(line.split("\r")[-1].rstrip())
    return "\n".join(lines)


def shown_matches(expected, actual):
    """Whether the lines of `expected` follow one another in `actual`, "..."
    lines (indented or not) standing for any lines and "..." in a line for any
    text."""
    parts = []
    segment = []
    for line in expected.rstrip("\n").split("\n"):
        line = line.rstrip()
        if line.strip() == "...":
            parts.append(segment)
            segment = []
        else:
            pieces = [re.escape(p) for p in line.split("...")]
            segment.append("^" + ".*".join(pieces) + "$")
    parts.append(segment)
    pattern = r"(?:.*\n)*?".join("\n".join(s) + ("\n" if s else "") for s in parts)
    return re.search(pattern, printed(actual) + "\n", re.M) is not None


def have_pandas():
    return subprocess.run([sys.executable, "-c", "import pandas"],
                          capture_output=True).returncode == 0


def run_section(section, clone, scratch, number, last):
    """Runs the section's blocks in one bash; returns the failures. `last`
    holds the output files and folder of the last command block run, which
    an output block compares with; the section updates it."""
    work = os.path.join(scratch, f"section-{number:02d}")
    home = os.path.join(work, "home")
    os.makedirs(home)
    script = ["cd " + sh_quote(clone), "export HOME=" + sh_quote(home)]
    plan = []  # (block, output file, failure mark, cwd file) in order
    pandas = have_pandas()
    rscript = shutil.which("Rscript") is not None
    failures = []
    for n, block in enumerate(section.blocks):
        if block.kind == "text":
            plan.append((block, None, None, None))
            continue
        reason = block.skip
        if not reason and block.kind == "python" and not pandas:
            reason = "pandas is not installed (apt-get install python3-pandas)"
        if not reason and block.kind == "r" and not rscript:
            reason = "R is not installed (apt-get install r-base-core)"
        if reason:
            print(f"  README.md:{block.line}: skipped: {reason}")
            plan.append((block, None, None, "skipped"))
            continue
        source = os.path.join(work, f"block-{n:02d}.{block.kind}")
        with open(source, "w") as f:
            f.write(block.text)
        out = os.path.join(work, f"block-{n:02d}.out")
        err = os.path.join(work, f"block-{n:02d}.err")
        mark = os.path.join(work, f"block-{n:02d}.failed")
        cwd = os.path.join(work, f"block-{n:02d}.cwd")
        if block.kind == "sh":
            # A command that fails, as the reader sees it, marks the block.
            script.append(f"trap 'echo \"$BASH_COMMAND\" >>{sh_quote(mark)}' ERR")
            script.append(f"source {sh_quote(source)} >{sh_quote(out)} 2>{sh_quote(err)} "
                          "</dev/null")
            script.append("trap - ERR")
        elif block.kind == "python":
            script.append(f"{sh_quote(sys.executable)} {sh_quote(source)} >{sh_quote(out)} 2>{sh_quote(err)} "
                          f"</dev/null || echo python3 >>{sh_quote(mark)}")
        else:
            script.append(f"Rscript {sh_quote(source)} >{sh_quote(out)} 2>{sh_quote(err)} "
                          f"</dev/null || echo Rscript >>{sh_quote(mark)}")
        script.append(f"pwd >{sh_quote(cwd)}")
        script.append(f"[ ! -e {sh_quote(mark)} ] || exit 1")
        plan.append((block, (out, err), mark, cwd))
    driver = os.path.join(work, "section.sh")
    with open(driver, "w") as f:
        f.write("\n".join(script) + "\n")
    started = time.time()
    subprocess.run(["bash", "--noprofile", "--norc", driver], cwd=clone)
    print(f"  {time.time() - started:.0f} s")

    for block, outputs, mark, cwd in plan:
        where = f"README.md:{block.line}"
        if block.kind == "text":
            if block.info == "output" or block.info.startswith("file="):
                if last.get("outputs") is None:
                    continue  # after a skipped block: nothing to compare with
                if block.info == "output":
                    texts = [read(name) or "" for name in last["outputs"]]
                    earlier = [read(name) or "" for name in last["earlier"]]
                    if not any(shown_matches(block.text, text) for text in texts + earlier):
                        failures.append(f"{where}: what it shows is not what was printed:\n"
                                        + indent(printed("".join(texts))))
                    continue
                name = block.info[len("file="):]
                text = read(os.path.join(last["cwd"], name))
                if text is None:
                    failures.append(f"{where}: {name} was not written")
                elif not shown_matches(block.text, text):
                    failures.append(f"{where}: what it shows is not what {name} holds:\n"
                                    + indent(text))
            continue
        if cwd == "skipped":
            last["outputs"] = None
            continue
        texts = [read(name) for name in outputs]
        if texts[0] is None:
            failures.append(f"{where}: not reached")
            break
        both = texts[0] + (texts[1] or "")
        if os.path.exists(mark):
            failures.append(f"{where}: failed at {read(mark).strip()!r}:\n" + indent(both))
            break
        for pattern, what in FORBIDDEN:
            if pattern.search(both):
                failures.append(f"{where}: prints {what}:\n" + indent(both))
                break
        if last.get("outputs"):
            last["earlier"] = list(last["outputs"]) + last["earlier"]
        last["outputs"] = outputs
        last["cwd"] = (read(cwd) or clone).strip()
    return failures


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return None


def indent(text, limit=60):
    lines = text.rstrip("\n").split("\n")
    if len(lines) > limit:
        lines = lines[: limit // 2] + ["    [...]"] + lines[-limit // 2:]
    return "\n".join("    | " + line for line in lines)


def sh_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("--section", action="append", default=[],
                        help="run only the sections of these titles (the earlier ones are "
                             "not run, so a section that needs them may fail)")
    args = parser.parse_args()
    for tool in ("git", "bash"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return 77

    scratch = tempfile.mkdtemp(prefix="symprop-readme.")
    try:
        clone = os.path.join(scratch, "symprop")
        subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", args.source, clone],
                       check=True)
        with open(os.path.join(clone, "README.md")) as f:
            sections, errors = parse(f.read())
        failures = list(errors)
        last = {"outputs": None, "earlier": [], "cwd": clone}
        for number, section in enumerate(sections):
            if args.section and section.title not in args.section:
                continue
            if not any(b.kind != "text" or b.info for b in section.blocks):
                continue
            print(f"README.md:{section.line}: {section.title}")
            sys.stdout.flush()
            found = run_section(section, clone, scratch, number, last)
            for failure in found:
                print("  FAILED " + failure)
            failures += found
        for error in errors:
            print("FAILED " + error)
        if failures:
            print(f"{len(failures)} failures; the scratch folder: {scratch}" if args.keep else
                  f"{len(failures)} failures")
            return 1
        print("every block of the README passed")
        return 0
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
