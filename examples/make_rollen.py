#!/usr/bin/env python3
"""Generates rollen.pat: Dutch sentences and the case roles of their words.

Each line is a sentence, "/", and its role frame in five slots:
agent, handeling (act), patient, instrument, modifier. A role the sentence
does not fill is "!NILL"; trailing empty roles are left out, and symprop pads
them. "met" is ambiguous: with a tool it marks the instrument, with food the
modifier. Nouns like "bal" and "hamer" are instruments in one sentence and
agents' tools or patients in another.

    python3 examples/make_rollen.py > examples/rollen.pat

With --study it writes the files of a small replication study into the
current directory instead: rollen-train.pat (four fifths of the sentences),
rollen-test.pat (the other fifth, every word of it also in the training part)
and rollen.cat (every word with its category, word<TAB>category).

Every sentence the grammar makes is used once, in an order shuffled with a
fixed seed, so the output is the same on every run; change the word lists or
the templates to make variants.
"""
import random
import sys

SEED = 2026

PEOPLE = ["jongen", "meisje", "man", "vrouw"]
FOODS = ["soep", "pasta", "brood", "vlees"]
TOOLS = ["lepel", "vork"]
TOPPINGS = ["kaas", "saus"]
BREAKABLES = ["raam", "vaas", "bord"]
HITTERS = ["hamer", "steen", "bal"]
ANIMALS = ["hond", "kat"]

# Words that take "het" rather than "de".
HET = {"meisje", "brood", "vlees", "raam", "bord"}


def np(noun):
    return ("het " if noun in HET else "de ") + noun


def sentences():
    for p in PEOPLE:
        for f in FOODS:
            yield f"{np(p)} eet {np(f)}", [p, "eet", f]
            for t in TOOLS:
                yield f"{np(p)} eet {np(f)} met {np(t)}", [p, "eet", f, t]
            for m in TOPPINGS:
                yield f"{np(p)} eet {np(f)} met {np(m)}", [p, "eet", f, "!NILL", m]
        for b in BREAKABLES:
            yield f"{np(p)} breekt {np(b)}", [p, "breekt", b]
            for h in HITTERS:
                yield f"{np(p)} breekt {np(b)} met {np(h)}", [p, "breekt", b, h]
        for other in PEOPLE + ANIMALS:
            if other != p:
                yield f"{np(p)} ziet {np(other)}", [p, "ziet", other]
        for a in ANIMALS:
            for h in HITTERS:
                yield f"{np(p)} slaat {np(a)} met {np(h)}", [p, "slaat", a, h]
    for h in HITTERS:
        for b in BREAKABLES:
            yield f"{np(h)} breekt {np(b)}", ["!NILL", "breekt", b, h]
    for b in BREAKABLES:
        yield f"{np(b)} breekt", ["!NILL", "breekt", b]
    for a in ANIMALS:
        for f in FOODS:
            yield f"{np(a)} eet {np(f)}", [a, "eet", f]
        yield f"{np(a)} eet", [a, "eet"]


CATEGORIES = [
    ("persoon", PEOPLE),
    ("voedsel", FOODS),
    ("bestek", TOOLS),
    ("beleg", TOPPINGS),
    ("breekbaar", BREAKABLES),
    ("slagwerktuig", HITTERS),
    ("dier", ANIMALS),
    ("werkwoord", ["eet", "breekt", "ziet", "slaat"]),
    ("functiewoord", ["de", "het", "met"]),
]


def write_patterns(out, chosen):
    print("# Zinnen en hun rollen: agent handeling patient instrument modifier", file=out)
    print("# Gemaakt door make_rollen.py", file=out)
    for sentence, roles in chosen:
        print(f"{sentence} / {' '.join(roles)}", file=out)


def words_of(chosen):
    return {w for sentence, roles in chosen for w in sentence.split() + roles}


def study(chosen):
    held_out = len(chosen) // 5
    test, train = chosen[:held_out], chosen[held_out:]
    missing = words_of(test) - words_of(train)
    if missing:
        sys.exit(f"held-out words not in the training part: {sorted(missing)}")
    with open("rollen-train.pat", "w") as out:
        write_patterns(out, train)
    with open("rollen-test.pat", "w") as out:
        write_patterns(out, test)
    with open("rollen.cat", "w") as out:
        for category, words in CATEGORIES:
            for word in words:
                print(f"{word}\t{category}", file=out)


def main():
    chosen = list(sentences())
    random.Random(SEED).shuffle(chosen)
    if sys.argv[1:] == ["--study"]:
        study(chosen)
    else:
        write_patterns(sys.stdout, chosen)


if __name__ == "__main__":
    main()
