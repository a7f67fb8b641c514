#include "analyse/jobs/analyse_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analyse/inputs/run_log.h"
#include "analyse/jobs/hidden_job.h"
#include "analyse/measures/linkage.h"
#include "analyse/outputs/tables.h"
#include "base/cell_text.h"
#include "base/file_batch.h"
#include "base/name_kinds.h"
#include "base/numerals.h"
#include "base/report.h"
#include "run/options.h"

namespace {

void choose(AnalyseSettings& settings, Job job) {
    if (settings.job != Job::none && settings.job != job)
        fatal("Kies een van -t, -c, -k, -d, -j, -R en -H");
    settings.job = job;
}

void require(const std::optional<std::string>& file, const char* option) {
    if (!file) fatal("Optie %s ontbreekt", option);
}
void require(const std::vector<std::string>& files, const char* option) {
    if (files.empty()) fatal("Optie %s ontbreekt", option);
}

// The jobs each option serves, by the job's letter.
struct OptionUse {
    char option;
    const char* jobs;
};
constexpr OptionUse option_uses[] = {
    {'p', "tH"},     {'w', "tH"},      {'l', "tcdjH"}, {'i', "kR"}, {'g', "tckj"}, {'T', "tckj"},
    {'o', "tckdjRH"}, {'f', "tckdjRH"}, {'q', "t"},     {'b', "c"},  {'a', "cj"},   {'L', "k"},
    {'M', "c"},      {'W', "cj"},      {'K', "tcj"},   {'C', "c"},  {'u', "tcj"},  {'Y', "j"},
    {'U', "H"},      {'Q', "H"},       {'P', "c"},     {'S', "c"},
};

char job_letter(Job job) {
    switch (job) {
        case Job::test:
            return 't';
        case Job::cluster:
            return 'c';
        case Job::curve:
            return 'k';
        case Job::vectors:
            return 'd';
        case Job::projection:
            return 'j';
        case Job::runs:
            return 'R';
        case Job::hidden:
            return 'H';
        case Job::none:
            break;
    }
    return ' ';
}

// Refuses an option given for a job it does nothing for, and a title without
// a picture.
void check_options_apply(const AnalyseSettings& settings, const std::string& given) {
    const char job = job_letter(settings.job);
    for (const OptionUse& use : option_uses) {
        if (given.find(use.option) != std::string::npos && std::strchr(use.jobs, job) == nullptr)
            fatal("Optie -%c hoort niet bij -%c", use.option, job);
    }
    if (settings.title && !settings.picture_file) fatal("Optie -T vraagt om -g");
}

// The file name of a run (-w, -l, -i): the tables name runs by their files,
// so a name a cell cannot hold is refused (base/cell_text.h).
std::string cell_name(int argc, char** argv, int& position) {
    const char letter = argv[position][1];
    std::string name = option_argument(argc, argv, position);
    if (!fits_in_cell(name)) fatal("Ongeldig teken in de bestandsnaam bij -%c", letter);
    return name;
}

Linkage linkage_named(const std::string& name) {
    for (Linkage method : {Linkage::average, Linkage::complete, Linkage::single, Linkage::ward}) {
        if (name == linkage_keyword(method)) return method;
    }
    fatal("Ongeldige waarde voor -M");
}

ProjectionMethod projection_named(const std::string& name) {
    if (name == "pca") return ProjectionMethod::principal_components;
    if (name == "mds") return ProjectionMethod::classical_scaling;
    fatal("Ongeldige waarde voor -Y");
}

// -S: a state of the random source, digits only, 0 to 4294967295.
std::uint32_t seed_digits(const char* text) {
    const auto value = digits_value(text, UINT32_MAX);
    if (!value) fatal("Ongeldige waarde voor -S");
    return static_cast<std::uint32_t>(*value);
}

}  // namespace

void parse_analyse_options(AnalyseSettings& settings, int argc, char** argv) {
    std::string given;  // the letters of the options given, jobs aside
    for (int position = 1; position < argc; ++position) {
        const char* argument = argv[position];
        // Words without a dash name result sets, which only -R takes.
        if (argument[0] != '-') {
            if (!fits_in_cell(argument)) fatal("Ongeldig teken in de bestandsnaam bij -R");
            settings.result_sets.emplace_back(argument);
            continue;
        }
        if (std::strchr("tckdjRH", argument[1]) == nullptr) given += argument[1];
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
            case 'j':
                choose(settings, Job::projection);
                break;
            case 'R':
                choose(settings, Job::runs);
                break;
            case 'H':
                choose(settings, Job::hidden);
                break;
            case 'U':
                settings.hidden_slot = integer_value(option_argument(argc, argv, position), "-U");
                if (settings.hidden_slot < 1) fatal("Ongeldige waarde voor -U");
                break;
            case 'Q':
                settings.pattern_names = option_argument(argc, argv, position);
                break;
            case 'u':
                settings.snapshot_directories.push_back(cell_name(argc, argv, position));
                break;
            case 'Y':
                settings.projection = projection_named(option_argument(argc, argv, position));
                break;
            case 'w':
                settings.weights_files.push_back(cell_name(argc, argv, position));
                break;
            case 'l':
                settings.vectors_files.push_back(cell_name(argc, argv, position));
                break;
            case 'i':
                settings.run_outputs.push_back(cell_name(argc, argv, position));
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
                if (settings.clusters < 1) fatal("Ongeldige waarde voor -C");
                break;
            case 'P':
                settings.permutations = integer_value(option_argument(argc, argv, position), "-P");
                if (settings.permutations < 0) fatal("Ongeldige waarde voor -P");
                break;
            case 'S':
                settings.permutation_seed = seed_digits(option_argument(argc, argv, position));
                break;
            case 'g':
                settings.picture_file = option_argument(argc, argv, position);
                break;
            case 'q':
                settings.quit_error = real_value(option_argument(argc, argv, position), "-q");
                if (!(settings.quit_error >= 0.0f && settings.quit_error < 1.0f))
                    fatal("Ongeldige waarde voor -q");
                break;
            case 'b':
                settings.neighbours = integer_value(option_argument(argc, argv, position), "-b");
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
            case 'n':
                fatal("Optie -n heet nu -b (naaste buren)");
            default:
                fatal("Illegal option '%s'", argument);
        }
    }
    if (settings.job == Job::none) fatal("Kies een van -t, -c, -k, -d, -j, -R en -H");
    if (settings.job != Job::runs && !settings.result_sets.empty()) fatal("Illegal argument");
    check_options_apply(settings, given);
    switch (settings.job) {
        case Job::none:
            break;
        case Job::test:
            require(settings.pattern_file, "-p");
            if (!settings.snapshot_directories.empty()) {
                if (!settings.weights_files.empty() || !settings.vectors_files.empty())
                    fatal("Geef bij -t runs met -w en -l of met -u, niet beide");
                break;
            }
            if (settings.picture_file) fatal("Optie -g vraagt bij -t om -u");
            require(settings.weights_files, "-w");
            require(settings.vectors_files, "-l");
            if (settings.weights_files.size() != settings.vectors_files.size())
                fatal("Geef bij elke -w een -l");
            break;
        case Job::cluster:
            if (!settings.snapshot_directories.empty()) {
                if (!settings.vectors_files.empty())
                    fatal("Geef bij -c runs met -l of met -u, niet beide");
                if (!settings.categories_file) fatal("Optie -u vraagt bij -c om -K");
                // The snapshots' scores list no neighbours and cut by the categories.
                for (const char option : {'b', 'C'}) {
                    if (given.find(option) != std::string::npos)
                        fatal("Optie -%c hoort niet bij -c met -u", option);
                }
                break;
            }
            require(settings.vectors_files, "-l");
            break;
        case Job::vectors:
            require(settings.vectors_files, "-l");
            break;
        case Job::curve:
            require(settings.run_outputs, "-i");
            break;
        case Job::projection:
            if (settings.vectors_files.empty() && settings.snapshot_directories.empty())
                fatal("Optie -l of -u ontbreekt");
            if (!settings.vectors_files.empty() && !settings.snapshot_directories.empty())
                fatal("Geef bij -j runs met -l of met -u, niet beide");
            break;
        case Job::runs:
            if (settings.result_sets.empty()) fatal("Geef de resultaten van de runs");
            break;
        case Job::hidden:
            require(settings.pattern_file, "-p");
            require(settings.weights_files, "-w");
            require(settings.vectors_files, "-l");
            require(settings.table_base, "-o");
            if (settings.weights_files.size() > 1 || settings.vectors_files.size() > 1)
                fatal("Geef bij -H een -w en een -l");
            break;
    }
}

std::vector<std::string> files_to_write(const AnalyseSettings& settings) {
    std::vector<std::string> files;
    if (settings.picture_file) {
        if (settings.job == Job::cluster && settings.vectors_files.size() > 1 &&
            settings.snapshot_directories.empty()) {
            for (const std::string& vectors_file : settings.vectors_files)
                files.push_back(run_picture_name(*settings.picture_file, vectors_file));
        } else {
            files.push_back(*settings.picture_file);
        }
    }
    if (!settings.table_base) return files;
    if (settings.job == Job::hidden)
        return hidden_job_files(*settings.table_base, settings.hidden_slot > 0);
    std::vector<const char*> tables;
    switch (settings.job) {
        case Job::test:
            tables = {"slots", "woorden", "runs"};
            if (!settings.snapshot_directories.empty()) tables = {"tussenstanden"};
            if (settings.categories_file) tables.push_back("categorieen");
            break;
        case Job::cluster:
            tables = {"linkage", "clusters", "neighbours", "scores"};
            if (!settings.snapshot_directories.empty()) {
                tables = {"tussenstanden"};
                break;
            }
            if (settings.vectors_files.size() > 1) tables.push_back("overeenstemming");
            break;
        case Job::curve:
            tables = {"curve"};
            break;
        case Job::vectors:
            tables = {"vectoren"};
            break;
        case Job::projection:
            tables = {"projectie", "assen"};
            break;
        case Job::runs:
            tables = {"runs"};
            break;
        case Job::hidden:
        case Job::none:
            break;
    }
    for (const char* table : tables)
        files.push_back(table_file_name(*settings.table_base, table));
    return files;
}

std::string run_picture_name(const std::string& picture_file, const std::string& vectors_file) {
    std::string run = result_base_of(vectors_file);
    run.erase(0, run.rfind('/') + 1);
    const std::string extension = ".svg";
    const bool has_extension = picture_file.size() > extension.size() &&
                               picture_file.compare(picture_file.size() - extension.size(),
                                                    extension.size(), extension) == 0;
    return has_extension ? picture_file.substr(0, picture_file.size() - extension.size()) + "-" +
                               run + extension
                         : picture_file + "-" + run;
}

void check_files_free(const AnalyseSettings& settings) {
    const std::vector<std::string> files = files_to_write(settings);
    // One job's files are one set: no two of them may be one file. The
    // pictures of several runs come first; two of them that would be one
    // file are two runs of one name.
    const std::size_t run_pictures =
        settings.job == Job::cluster && settings.picture_file && settings.vectors_files.size() > 1
            ? settings.vectors_files.size()
            : 0;
    for (std::size_t n = 1; n < files.size(); ++n) {
        for (std::size_t m = 0; m < n; ++m) {
            if (!same_directory_entry(files[m], files[n])) continue;
            if (n < run_pictures) fatal("Twee runs zouden in figuur %s komen", files[n].c_str());
            fatal("Bestand %s is twee keer opgegeven", files[n].c_str());
        }
    }
    for (const std::string& name : files) {
        // A device or FIFO is written into and a directory refused, with or
        // without -f; only a file is ever replaced.
        const NameKind kind = name_kind(name);
        if (kind == NameKind::directory) cannot_write(name, EISDIR);
        if (kind == NameKind::file && !settings.replace)
            fatal("Bestand %s bestaat al (-f vervangt het)", name.c_str());
    }
}

void print_analyse_usage() {
    const char* name = program_name().c_str();
    std::fprintf(stderr,
                 "\n"
                 "symprop-analyse: wat een netwerk van symprop geleerd heeft\n"
                 "\n"
                 "Test een getraind netwerk, clustert de geleerde vectoren, tekent de leercurve,\n"
                 "zet de vectoren of de runs van een studie in een tabel of projecteert de\n"
                 "vectoren op twee dimensies\n"
                 "\n");
    std::fprintf(stderr,
                 "Syntax:\t%s -t -p string -w string -l string [-q float] [-K string] [-o string]\n"
                 "\t\t[-f]\n"
                 "\t%s -t -p string -u string [-q float] [-K string] [-g string] [-T string]\n"
                 "\t\t[-o string] [-f]\n"
                 "\t%s -c -l string [-a] [-b int] [-M string] [-W string] [-K string] [-C int]\n"
                 "\t\t[-P int] [-S int] [-g string] [-T string] [-o string] [-f]\n"
                 "\t%s -c -u string -K string [-a] [-M string] [-W string] [-g string]\n"
                 "\t\t[-T string] [-o string] [-f]\n"
                 "\t%s -k -i string [-g string] [-T string] [-L] [-o string] [-f]\n"
                 "\t%s -d -l string [-o string] [-f]\n"
                 "\t%s -j -l string | -u string [-Y string] [-a] [-W string] [-K string]\n"
                 "\t\t[-g string] [-T string] [-o string] [-f]\n"
                 "\t%s -R [-i string] [-o string] [-f] resultaat ...\n"
                 "\t%s -H -p string -w string -l string -o string [-U int] [-Q string] [-f]\n"
                 "\n"
                 "-t : netwerk testen op een bestand met patronen\n"
                 "-c : clusteranalyse van de vectoren\n"
                 "-k : leercurve uit de uitvoer van een training\n"
                 "-d : de vectoren als tabel\n"
                 "-j : projectie van de vectoren op twee dimensies\n"
                 "-R : een tabel van runs uit hun logs (resultaat: .log, .wt, .vec of de basisnaam)\n"
                 "-H : activaties van de verborgen eenheden per patroon\n"
                 "-p : naam bestand met patronen\n"
                 "-w : naam bestand met gewichten, zoals bewaard door symprop\n"
                 "-l : naam bestand met waarden van vectoren, zoals bewaard door symprop\n"
                 "     (meer -l, bij -t elk met zijn -w: meer runs)\n"
                 "-q : tolerantie van de fouten (standaard 0.05)\n"
                 "-a : ook !NILL en !ANY clusteren\n"
                 "-b : aantal naaste buren per symbool (standaard 3)\n"
                 "-M : koppeling: average (standaard), complete, single of ward\n"
                 "-W : naam bestand met de te clusteren woorden, een per regel\n"
                 "-K : naam bestand met regels woord<TAB>categorie\n"
                 "     (bij -t: hoe vaak het gevonden woord de categorie van het doel heeft)\n"
                 "-C : aantal clusters (standaard het aantal categorieen)\n"
                 "-u : naam map met tussenstanden van een run (meer -u: meer runs)\n"
                 "-Y : projectie: pca (hoofdcomponenten, standaard) of mds (klassieke schaling)\n"
                 "-P : aantal permutaties per toets (standaard 999; 0: geen)\n"
                 "-S : beginstand van de toevalsgenerator van de toetsen (standaard 1)\n"
                 "-U : invoerslot (vanaf 1) voor de gemiddelde activaties per woord\n"
                 "-Q : naam bestand met een naam per patroon, een per regel\n"
                 "-i : naam bestand met de uitvoer van symprop (meer -i: meer runs)\n"
                 "-g : naam van het SVG-bestand voor de figuur\n"
                 "-T : titel van de figuur\n"
                 "-L : logaritmische schaal voor de fouten\n"
                 "-o : begin van de namen van de tabellen (<begin>-<tabel>.tsv)\n"
                 "-f : een bestaand SVG-bestand of een bestaande tabel vervangen\n",
                 name, name, name, name, name, name, name, name, name);
}
