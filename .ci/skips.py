#!/usr/bin/env python3
"""The skipped tests of one CTest run, by label, with their reasons.

    .ci/skips.py TITLE BUILD_DIR JUNIT_FILE

prints a line per label of the tests CTest ran (how many ran, how many were
skipped), and under it each skipped test with its reason: the text after
GoogleTest's "Skipped" line, or a script's "skipped: ..." line (the scripts
exit with 77); then a line per kernel set of the tests run once per set
(named NAME/SET), so that a set whose tests all skip, or that has none,
shows. CI gathers these lines into its summary, so that a test that stopped
running shows without reading every test's output.
"""

import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def labels_of_tests(build_dir):
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    labels = {}
    for test in json.loads(listing)["tests"]:
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels[test["name"]] = prop["value"]
    return labels


def reason(output):
    lines = output.splitlines()
    for k, line in enumerate(lines):
        if line.startswith("skipped: "):
            return line[len("skipped: "):]
        if line.endswith(": Skipped"):
            said = []
            for later in lines[k + 1:]:
                if later.startswith("[  SKIPPED ]"):
                    break
                said.append(later.strip())
            return " ".join(part for part in said if part) or "no reason given"
    return "no reason given"


# The kernel sets, as the tests run once per set name them.
KERNEL_SETS = ("avx2", "avx512", "neon", "sve", "sve2")


def main():
    title, build_dir, junit = sys.argv[1:4]
    labels = labels_of_tests(build_dir)
    ran = {}
    skipped = {}
    per_set = {name: [0, 0] for name in KERNEL_SETS}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        name = case.get("name")
        out = case.find("system-out")
        was_skipped = case.get("status") == "notrun" and case.find("skipped") is not None
        for label in labels.get(name, ["(no label)"]):
            ran[label] = ran.get(label, 0) + 1
            if was_skipped:
                text = out.text if out is not None and out.text else ""
                skipped.setdefault(label, []).append((name, reason(text)))
        of_set = re.search(r"/(\w+)(  #.*)?$", name)
        if of_set and of_set.group(1) in per_set:
            per_set[of_set.group(1)][0] += 1
            per_set[of_set.group(1)][1] += was_skipped
    print(f"{title}:")
    for label in sorted(ran):
        cases = skipped.get(label, [])
        print(f"  {label}: {ran[label]} tests, {len(cases)} skipped")
        for name, why in cases:
            print(f"    {name}: {why}")
    counted = [f"{name} {count} ({skips} skipped)" for name, (count, skips) in per_set.items()
               if count]
    print("  tests per kernel set: " + (", ".join(counted) if counted else "none"))


if __name__ == "__main__":
    main()
