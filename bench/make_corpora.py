#!/usr/bin/env python3
"""Writes the four benchmark corpora into a directory (default: bench/corpora).

Each corpus is shaped like real use: sentence-like input lines mapped to role
frames, shorter lines padded by symprop. The words are numbered nonsense
("w17"); the same corpora come out on every run.

    name    slots in/out  words  patterns  run with
    tiny    3/3           20     12
    small   4/4           60     100
    medium  5/5           400    1000
    wide    6/6           100    200       -v 24 -h 100
"""
import os
import random
import sys

CORPORA = [
    ("tiny", 3, 20, 12),
    ("small", 4, 60, 100),
    ("medium", 5, 400, 1000),
    ("wide", 6, 100, 200),
]


def corpus(slots, words, patterns, rng):
    vocabulary = [f"w{n}" for n in range(words)]
    # The first line fills every slot on both sides, so the sizes are fixed.
    lengths = [slots] + [rng.randint(1, slots) for _ in range(patterns - 1)]
    positions = sum(lengths)
    assert positions >= words, "too few word places for the vocabulary"
    # Every word is used at least once; the other places draw at random.
    pool = vocabulary[:]
    rng.shuffle(pool)
    pool += [rng.choice(vocabulary) for _ in range(positions - words)]
    lines = []
    for length in lengths:
        sentence, pool = pool[:length], pool[length:]
        frame = sentence[:]
        rng.shuffle(frame)
        lines.append(" ".join(sentence) + " / " + " ".join(frame))
    return lines


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpora")
    os.makedirs(directory, exist_ok=True)
    for name, slots, words, patterns in CORPORA:
        rng = random.Random(name)
        with open(os.path.join(directory, name + ".pat"), "w") as out:
            out.write("\n".join(corpus(slots, words, patterns, rng)) + "\n")


if __name__ == "__main__":
    main()
