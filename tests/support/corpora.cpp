/*
 * Builds a fixed corpus by cycling through two word lists.
 */
#include "support/corpora.h"

std::string long_corpus() {
    const char* const people[] = {"jan", "piet", "marie", "els", "kees"};
    const char* const foods[] = {"soep", "brood", "kaas", "vis", "appel", "peer", "rijst", "taart"};
    std::string text;
    for (int n = 0; n < 40; ++n) {
        // 5 and 8 share no factor, so the 40 lines hold every pairing once.
        const std::string agent = people[n % 5], patient = foods[n % 8];
        text += agent + " eet de " + patient + " / " + agent + " eet " + patient + "\n";
    }
    return text;
}
