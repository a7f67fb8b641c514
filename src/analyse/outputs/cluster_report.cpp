/*
 * Writes the sections of a Dutch plain-text report to standard output. The printing functions
 * share no state and each opens its section with a blank line, so the caller may print them in
 * whatever order it likes or leave some out. Tables are lined up by measuring the names first and
 * passing the widths to printf. Figures go through printed() or, where one may be not a number,
 * score_text(). The two functions that compare runs print their rows while collecting the raw
 * figures, and then summarise those with spread_across_runs().
 */
#include "analyse/outputs/cluster_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analyse/measures/run_statistics.h"
#include "analyse/outputs/printed_spread.h"
#include "base/printed.h"

void print_neighbours(const Selection& words, const std::vector<std::vector<Neighbour>>& nearest) {
    std::size_t name_width = 0;
    for (const std::string& name : words.names)
        name_width = std::max(name_width, name.size());
    std::printf("\nNaaste buren (afstand):\n");
    for (std::size_t a = 0; a < words.names.size(); ++a) {
        // The width for "*" must be an int, hence the cast from size_t.
        std::printf("  %-*s", static_cast<int>(name_width), words.names[a].c_str());
        // A neighbour holds its word's index into words.names, not the name itself.
        for (const Neighbour& other : nearest[a])
            std::printf("  %s %.4f", words.names[other.word].c_str(),
                        printed(other.distance));
        std::printf("\n");
    }
}

void print_cut(const Selection& words, const std::vector<long>& cut, long clusters) {
    std::printf("\nVerdeling in %li clusters:\n", clusters);
    // Clusters are numbered from 1, and the whole cut is walked again for each of them, which
    // keeps the words of a line in input order. A number outside 1..clusters would not be printed
    // at all.
    for (long c = 1; c <= clusters; ++c) {
        std::printf("  %li:", c);
        for (std::size_t w = 0; w < cut.size(); ++w) {
            if (cut[w] != c) continue;
            std::printf(" %s", words.names[w].c_str());
            // An empty category list means there are no categories at all, a negative entry that
            // this word has none. Both tests must come before the index into category_names.
            if (!words.category.empty() && words.category[w] >= 0)
                std::printf(" (%s)", words.category_names[words.category[w]].c_str());
        }
        std::printf("\n");
    }
}

void print_scores(const RunScores& score, const ScoreSignificance& significance, long permutations,
                  const std::string& file, long words) {
    // The number of categories is also the number of clusters the tree is cut into for this
    // comparison, so it is passed twice.
    std::printf("\nVergelijking met de %li categorieen uit %s (de boom in %li clusters):\n",
                score.categories, file.c_str(), score.categories);
    if (score.scored < words) {
        std::printf("  %li van de %li woorden hebben een categorie; de andere tellen niet mee\n",
                    score.scored, words);
    }
    std::printf("                      score  toeval  p (%li permutaties)\n", permutations);
    std::printf("  zuiverheid         %.4f  %.4f  %.4f\n", printed(score.purity),
                printed(score.chance_purity), printed(significance.purity));
    // The adjusted Rand index is already corrected for chance, with expected value 0, so its
    // chance level is a constant and not a field of the scores.
    std::printf("  aangepaste Rand    %.4f  %.4f  %.4f\n", printed(score.rand_index), 0.0,
                printed(significance.rand_index));
    std::printf("  naaste buur        %.4f  %.4f  %.4f\n", printed(score.neighbour_share),
                printed(score.chance_neighbour_share), printed(significance.neighbour_share));
    // The separation has no chance level: the ten spaces are that column's six characters and the
    // two-space gaps around it. Both figures go as text, padded to six, because either may be "-".
    std::printf("  scheiding          %6s          %6s\n", score_text(score.separation).c_str(),
                score_text(significance.separation).c_str());
}

std::string score_text(double value) {
    // Tested first, since printf would otherwise write its own text for not a number.
    if (std::isnan(value)) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// `names` must run parallel to `scores`: names[r] labels scores[r].
void print_score_spread(const std::vector<RunScores>& scores, const std::vector<RunName>& names,
                        const ScoreSignificance& combined, long permutations) {
    // The least widths are the lengths of "standaardafwijking" (18) and "begintoestand" (13), so
    // that the summary label and the header fit when the runs' own names are shorter.
    int name_width = 18, seed_width = 13;
    for (const RunName& name : names) {
        name_width = std::max(name_width, static_cast<int>(name.base.size()));
        seed_width = std::max(seed_width, static_cast<int>(name.seed_text.size()));
    }
    std::printf("\nScores over %zu runs (toeval tussen haakjes):\n", scores.size());
    // A cell such as "0.8123 (0.4012)" takes 15 characters and is followed by four spaces, 19 in
    // all, which equals the header's 17 plus its two-space gap.
    std::printf("  %-*s  %-*s  %-17s  %-17s  %-17s  %s\n", name_width, "run", seed_width,
                "begintoestand", "zuiverheid", "aangepaste Rand", "naaste buur", "scheiding");
    std::vector<double> purity, chance, rand_index, share, chance_share, separation;
    for (std::size_t r = 0; r < scores.size(); ++r) {
        const RunScores& s = scores[r];
        std::printf("  %-*s  %-*s  %.4f (%.4f)    %.4f (%.4f)    %.4f (%.4f)    %s\n", name_width,
                    names[r].base.c_str(), seed_width, names[r].seed_text.c_str(),
                    printed(s.purity), printed(s.chance_purity), printed(s.rand_index), 0.0,
                    printed(s.neighbour_share), printed(s.chance_neighbour_share),
                    score_text(s.separation).c_str());
        // The raw scores are kept, not the values passed to printf, so the mean and deviation do
        // not depend on how the rows are shown.
        purity.push_back(s.purity);
        chance.push_back(s.chance_purity);
        rand_index.push_back(s.rand_index);
        share.push_back(s.neighbour_share);
        chance_share.push_back(s.chance_neighbour_share);
        separation.push_back(s.separation);
    }
    const RunSpread p = spread_across_runs(purity), r = spread_across_runs(rand_index),
                    n = spread_across_runs(share), d = spread_across_runs(separation);
    std::printf("  %-*s  %-*s  %.4f (%.4f)    %.4f (%.4f)    %.4f (%.4f)    %s\n", name_width,
                "gemiddelde", seed_width, "", printed(p.mean),
                printed(spread_across_runs(chance).mean), printed(r.mean), 0.0, printed(n.mean),
                printed(spread_across_runs(chance_share).mean), score_text(d.mean).c_str());
    // The thirteen spaces stand for the nine characters of " (0.4012)", as a deviation has no
    // chance level, and the four-space gap. The separation's deviation can be present and still
    // not a number, so it goes through score_text() when there is one.
    std::printf("  %-*s  %-*s  %s             %s             %s             %s\n",
                name_width, "standaardafwijking", seed_width, "",
                printed_deviation(p.deviation, 6, 4).c_str(),
                printed_deviation(r.deviation, 6, 4).c_str(),
                printed_deviation(n.deviation, 6, 4).c_str(),
                d.deviation ? score_text(*d.deviation).c_str()
                            : printed_deviation(std::nullopt, 1, 4).c_str());
    // The label spans the run and seed columns and the two spaces between them, at least 18 + 13 +
    // 2 = 33 characters.
    std::printf("  %-*s  %.4f             %.4f             %.4f             %s\n",
                name_width + seed_width + 2, "p van het gemiddelde", printed(combined.purity),
                printed(combined.rand_index), printed(combined.neighbour_share),
                score_text(combined.separation).c_str());
    std::printf("  (de categorieen van elke run apart geschud, %li permutaties)\n", permutations);
}

void print_cophenetic(double correlation) {
    std::printf("\nCofenetische correlatie (afstanden tegen de boom): %.4f\n",
                printed(correlation));
}

void print_run_agreement(const std::vector<RunName>& names, const std::vector<RunPair>& pairs,
                         long permutations) {
    std::vector<std::string> labels;
    // The length of the headers "run a" and "run b", the least width of a label column.
    int width = 5;
    for (const RunName& name : names) {
        labels.push_back(name.base + " (" + name.seed_text + ")");
        width = std::max(width, static_cast<int>(labels.back().size()));
    }
    std::printf(
        "\nOvereenstemming tussen de runs, over de woorden die beide clusteren\n"
        "(Mantel-toets met %li permutaties):\n",
        permutations);
    std::printf("  %-*s  %-*s  woorden  aangepaste Rand  Pearson  Spearman  p (Mantel)\n", width,
                "run a", width, "run b");
    std::vector<double> rand_index, pearson, spearman;
    // The pairs hold indexes into `names`, which `labels` follows in order.
    for (const RunPair& pair : pairs) {
        const RunAgreement& a = pair.agreement;
        std::printf("  %-*s  %-*s  %7li  %15.4f  %7.4f  %8.4f  %10.4f\n", width,
                    labels[pair.first].c_str(), width, labels[pair.second].c_str(), a.words,
                    printed(a.rand_index), printed(a.pearson), printed(a.spearman),
                    printed(a.mantel_p));
        // A figure the shared words do not give is left out of the spread.
        if (!std::isnan(a.rand_index)) rand_index.push_back(a.rand_index);
        if (!std::isnan(a.pearson)) pearson.push_back(a.pearson);
        if (!std::isnan(a.spearman)) spearman.push_back(a.spearman);
    }
    // A single pair has no spread, and its mean would only repeat the row above.
    if (pairs.size() < 2) return;
    // The three lists can differ in length, because a figure that is not a number is skipped by
    // itself: each mean is over the pairs that gave that figure.
    const RunSpread r = spread_across_runs(rand_index), p = spread_across_runs(pearson),
                    s = spread_across_runs(spearman);
    // The label fills both run columns and the column of word counts: width + 2 + width + 2 + 7 =
    // 2 * width + 11. The means then land under their own columns, whose widths 15, 7 and 8 must
    // stay equal to those in the rows above.
    std::printf("  %-*s  %15.4f  %7.4f  %8.4f\n", 2 * width + 11, "gemiddelde", printed(r.mean),
                printed(p.mean), printed(s.mean));
    std::printf("  %-*s  %s  %s  %s\n", 2 * width + 11, "standaardafwijking",
                printed_deviation(r.deviation, 15, 4).c_str(),
                printed_deviation(p.deviation, 7, 4).c_str(),
                printed_deviation(s.deviation, 8, 4).c_str());
}
