/*
 * Turns the command line into an AnalyseSettings in two passes. The first walks the arguments and
 * stores each value, refusing a malformed one on the spot; the second looks at the chosen job and
 * checks that the files it needs were named. Because the second waits for the whole line, options
 * may come in any order. Every fault goes through fatal(), and the settings are filled in place,
 * so they may be half filled when it is called.
 */
#include "analyse/analyse_options.h"

#include <cstdio>
#include <vector>

#include "run/options.h"
#include "base/report.h"

namespace {

// Accepts a job when none is set yet or when the same one is named again: "-t -t" passes, "-t -c"
// is refused.
void choose(AnalyseSettings& settings, Job job) {
    if (settings.job != Job::none && settings.job != job) fatal("Kies een van -t, -c en -k");
    settings.job = job;
}

void require(const std::optional<std::string>& file, const char* option) {
    if (!file) fatal("Optie %s ontbreekt", option);
}
// The overload for options that may be repeated, where an empty list means the option was not
// given.
void require(const std::vector<std::string>& files, const char* option) {
    if (files.empty()) fatal("Optie %s ontbreekt", option);
}

// Matches the full lower-case name only. The function has no return after the last line, so it
// depends on fatal() not coming back.
Linkage linkage_named(const std::string& name) {
    if (name == "average") return Linkage::average;
    if (name == "complete") return Linkage::complete;
    if (name == "single") return Linkage::single;
    if (name == "ward") return Linkage::ward;
    fatal("Ongeldige waarde voor -M");
}

}  // namespace

void parse_analyse_options(AnalyseSettings& settings, int argc, char** argv) {
    for (int position = 1; position < argc; ++position) {
        const char* argument = argv[position];
        // An empty argument is refused here too, since its first character is the terminating NUL.
        // A lone "-" gets past this test and ends in the default case.
        if (argument[0] != '-') fatal("Illegal argument");
        switch (argument[1]) {
            case 't':
                choose(settings, Job::test);
                break;
            case 'c':
                choose(settings, Job::cluster);
                break;
            case 'k':
                choose(settings, Job::curve);
                break;
            case 'p':
                settings.pattern_file = option_argument(argc, argv, position);
                break;
            case 'd':
                choose(settings, Job::vectors);
                break;
            case 'w':
                // -w, -l and -i append, so repeating them adds files, whereas a repeated -p or -T
                // replaces the earlier value.
                settings.weights_files.push_back(option_argument(argc, argv, position));
                break;
            case 'l':
                settings.vectors_files.push_back(option_argument(argc, argv, position));
                break;
            case 'i':
                settings.run_outputs.push_back(option_argument(argc, argv, position));
                break;
            case 'T':
                settings.title = option_argument(argc, argv, position);
                break;
            case 'o':
                settings.table_base = option_argument(argc, argv, position);
                break;
            case 'M':
                settings.linkage = linkage_named(option_argument(argc, argv, position));
                break;
            case 'W':
                settings.word_list = option_argument(argc, argv, position);
                break;
            case 'K':
                settings.categories_file = option_argument(argc, argv, position);
                break;
            case 'C':
                settings.clusters = integer_value(option_argument(argc, argv, position), "-C");
                // Zero must stay refused: run_cluster_job() reads a clusters value of 0 as no -C
                // given.
                if (settings.clusters < 1) fatal("Ongeldige waarde voor -C");
                break;
            case 'g':
                settings.picture_file = option_argument(argc, argv, position);
                break;
            case 'q':
                settings.quit_error = real_value(option_argument(argc, argv, position), "-q");
                // Written as a negated range so that NaN is refused as well, because every
                // comparison with NaN is false. 0 is accepted and 1 is not.
                if (!(settings.quit_error >= 0.0f && settings.quit_error < 1.0f))
                    fatal("Ongeldige waarde voor -q");
                break;
            case 'b':
                settings.neighbours = integer_value(option_argument(argc, argv, position), "-b");
                // At least one neighbour is needed because run_cluster_job() takes the front of
                // each word's neighbour list when it scores against categories.
                if (settings.neighbours < 1) fatal("Ongeldige waarde voor -b");
                break;
            case 'a':
                settings.reserved_too = true;
                break;
            case 'L':
                settings.log_scale = true;
                break;
            case 'f':
                settings.replace = true;
                break;
            default:
                fatal("Illegal option '%s'", argument);
        }
    }
    switch (settings.job) {
        case Job::none:
            fatal("Kies een van -t, -c en -k");
        case Job::test:
            require(settings.pattern_file, "-p");
            require(settings.weights_files, "-w");
            require(settings.vectors_files, "-l");
            // Only the counts are compared, after both lists are known not to be empty: two -w
            // with one -l is refused, two with two passes.
            if (settings.weights_files.size() != settings.vectors_files.size())
                fatal("Geef bij elke -w een -l");
            break;
        case Job::cluster:
        // Both jobs need nothing but vectors files, and one or more will do.
        case Job::vectors:
            require(settings.vectors_files, "-l");
            break;
        case Job::curve:
            require(settings.run_outputs, "-i");
            break;
    }
}

void print_analyse_usage() {
    const char* name = program_name().c_str();
    std::fprintf(stderr,
                 "\n"
                 "symprop-analyse: wat een netwerk van symprop geleerd heeft\n"
                 "\n"
                 "Test een getraind netwerk, clustert de geleerde vectoren of tekent de leercurve\n"
                 "\n");
    // This text is a printf format: each of the three syntax lines takes one name argument, so
    // adding or dropping a line means changing the arguments too, and a literal percent sign would
    // have to be doubled.
    std::fprintf(stderr,
                 "Syntax:\t%s -t -p string -w string -l string [-q float]\n"
                 "\t%s -c -l string [-a] [-b int] [-g string] [-f]\n"
                 "\t%s -k -i string [-g string] [-L] [-f]\n"
                 "\n"
                 "-t : netwerk testen op een bestand met patronen\n"
                 "-c : clusteranalyse van de vectoren\n"
                 "-k : leercurve uit de uitvoer van een training\n"
                 "-p : naam bestand met patronen\n"
                 "-w : naam bestand met gewichten, zoals bewaard door symprop\n"
                 "-l : naam bestand met waarden van vectoren, zoals bewaard door symprop\n"
                 "-q : tolerantie van de fouten (standaard 0.05)\n"
                 "-a : ook !NILL en !ANY clusteren\n"
                 "-b : aantal naaste buren per symbool (standaard 3)\n"
                 "-i : naam bestand met de uitvoer van symprop\n"
                 "-g : naam van het SVG-bestand voor de figuur\n"
                 "-L : logaritmische schaal voor de fouten\n"
                 "-f : een bestaand SVG-bestand vervangen\n",
                 name, name, name);
}
