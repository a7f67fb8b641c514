"""What the mutation scripts share: a copy of the sources to mutate, the
build and the failed tests read from ctest's summary, and the loop that
applies each mutation to the copy, runs the suite and puts the copy back.

A mutation is (what, file, old, new), or (what, file, [(old, new), ...]) for
one slip that changes several places; every old text must be found exactly
once in its file, or the mutation is reported as SKIPPED. An old text is
looked for as code, not as characters: wherever the file breaks a line or
spaces its tokens otherwise (a reformatted call, an expression wrapped over
two lines), it is still found.
"""
import os
import re
import shutil
import subprocess

PARTS = ["CMakeLists.txt", "CMakePresets.json", "cmake", "src", "tests", "fuzz", "examples",
         "bench", "symprop.1", "symprop-analyse.1", "README.md", "docs"]


def copy_sources(root, work):
    """The worktree's sources copied into `work`, replacing an earlier copy."""
    os.makedirs(work, exist_ok=True)
    for part in PARTS:
        s = os.path.join(root, part); t = os.path.join(work, part)
        if os.path.isdir(t): shutil.rmtree(t)
        elif os.path.exists(t): os.remove(t)
        if os.path.isdir(s): shutil.copytree(s, t)
        elif os.path.exists(s): shutil.copy(s, t)
    # Copies dated now: a run stopped during a mutation leaves objects newer
    # than the sources they came from, which the build would keep.
    for directory, _, names in os.walk(work):
        for name in names:
            os.utime(os.path.join(directory, name))


def build_failure(build, jobs, *targets):
    """None when the copy builds (those targets of it, or all), else the
    first error line."""
    command = ["cmake", "--build", build, f"-j{jobs}"]
    if targets: command += ["--target", *targets]
    b = subprocess.run(command, capture_output=True, text=True)
    if b.returncode == 0:
        return None
    errs = [l for l in b.stdout.splitlines() if "error" in l]
    return "build failed: " + (errs[0][-150:] if errs else "?")


def failed_tests(build, jobs, environment, *options):
    """The tests that fail, from the summary's lines "NUMBER - NAME[  #
    GetParam() = VALUE] (HOW)": a failure, a crash or a timeout alike."""
    t = subprocess.run(["ctest", "--test-dir", build, f"-j{jobs}", *options], capture_output=True,
                       text=True, env=environment)
    summary = t.stdout.split("The following tests FAILED:")[-1] if t.returncode else ""
    return re.findall(r"^\s*\d+ - (\S+).* \([^)]*\)$", summary, re.M)


def code_pattern(old):
    """A pattern that finds the code `old` however its tokens are spaced:
    a space or more between two words, any spacing (none included) around a
    symbol."""
    tokens = re.findall(r"\w+|\S", old)
    pattern = ""
    for k, token in enumerate(tokens):
        if k:
            both_words = re.match(r"\w", tokens[k - 1]) and re.match(r"\w", token)
            pattern += r"\s+" if both_words else r"\s*"
        pattern += re.escape(token)
    # Nor a word found inside a longer one.
    if tokens and re.match(r"\w", tokens[0]): pattern = r"(?<!\w)" + pattern
    if tokens and re.match(r"\w", tokens[-1]): pattern += r"(?!\w)"
    return re.compile(pattern)


def sweep(mutations, work, run_suite, only=None, check=False):
    """Each mutation (or those numbered in `only`) applied to the copy in
    `work`, the suite run by `run_suite()` and the copy's text put back; one
    line printed per mutation. With `check`, only whether each still finds
    its code: nothing built or run."""
    if not check: print("baseline:", run_suite(), flush=True)
    for i, (name, f, *change) in enumerate(mutations):
        if only and str(i) not in only: continue
        pairs = change[0] if len(change) == 1 else [tuple(change)]
        path = os.path.join(work, f)
        original = text = open(path).read() if os.path.exists(path) else ""
        found = [list(code_pattern(old).finditer(text)) for old, _ in pairs]
        if [len(spans) for spans in found] != [1] * len(pairs):
            counts = [len(spans) for spans in found]
            print(f"{i}|{name}|{f}|?|SKIPPED: patterns found {counts} times", flush=True)
            continue
        line = text[:found[0][0].start()].count("\n") + 1
        if check:
            print(f"{i}|{name}|{f}:{line}|found", flush=True)
            continue
        # From the last place to the first, so that each span stays where it was found.
        for (_, new), spans in sorted(zip(pairs, found), key=lambda p: -p[1][0].start()):
            text = text[:spans[0].start()] + new + text[spans[0].end():]
        open(path, "w").write(text)
        result = run_suite()
        # Put back the copy's own text: the worktree may have moved on meanwhile.
        open(path, "w").write(original)
        print(f"{i}|{name}|{f}:{line}|{result}", flush=True)
