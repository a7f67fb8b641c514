// The table of the analyser's options and what is read from it: the rows,
// the forms of the command line and each form's synopsis.
#include "analyse/jobs/option_table.h"

#include "analyse/measures/linkage.h"
#include "base/report.h"

namespace {

// One mask per form of the command line, so that a row can name several forms at once with |.
// Testing and clustering have two forms each because their input differs: -l names result files,
// -u directories of snapshots, and each is required in its own form.
constexpr unsigned test = form_bit(Form::test);
constexpr unsigned test_snapshots = form_bit(Form::test_snapshots);
constexpr unsigned cluster = form_bit(Form::cluster);
constexpr unsigned cluster_snapshots = form_bit(Form::cluster_snapshots);
constexpr unsigned curve = form_bit(Form::curve);
constexpr unsigned vectors = form_bit(Form::vectors);
constexpr unsigned projection = form_bit(Form::projection);
constexpr unsigned runs = form_bit(Form::runs);
constexpr unsigned hidden = form_bit(Form::hidden);
// Used by -o and -f, which belong to every form. A new form must be added here too, or its
// synopsis will lack both.
constexpr unsigned every = test | test_snapshots | cluster | cluster_snapshots | curve | vectors |
                           projection | runs | hidden;

using V = OptionValue;
using S = AnalyseSettings;

// A job's row.
AnalyseOption job_row(char letter, Job job, unsigned forms, const char* usage) {
    // A job row takes no value, so its setter is null and the job itself stands in the last field.
    // In the other rows it is the reverse: a setter, and Job::none at the end. Code that walks the
    // table must therefore look at the kind before it uses either field.
    return {letter, ValueKind::job, 0, "", forms, 0, 0, 0, false, "", usage, nullptr, job};
}

}  // namespace

// Built on the first call and kept for the rest of the program, so pointers to its rows stay
// valid. After the forms an option belongs to come the forms that require it, those that need it
// or an alternative, and those in which it may repeat: -l is required for clustering, but for a
// projection it stands beside -u as one of two choices. Setters of repeatable options append to a
// list; the others overwrite, so there the last value given stays. Row order matters, since
// synopsis_of keeps it within each group.
const std::vector<AnalyseOption>& analyse_options() {
    // clang-format off
    static const std::vector<AnalyseOption> table = {
        job_row('t', Job::test, test | test_snapshots, "netwerk testen op een bestand met patronen"),
        job_row('c', Job::cluster, cluster | cluster_snapshots, "clusteranalyse van de vectoren"),
        job_row('k', Job::curve, curve, "leercurve uit de uitvoer van een training"),
        job_row('d', Job::vectors, vectors, "de vectoren als tabel"),
        job_row('j', Job::projection, projection, "projectie van de vectoren op twee dimensies"),
        job_row('R', Job::runs, runs,
                "een tabel van runs uit hun logs (resultaat: .log, .wt, .vec of de basisnaam)"),
        job_row('H', Job::hidden, hidden, "activaties van de verborgen eenheden per patroon"),
        {'p', ValueKind::text, 0, "", test | test_snapshots | hidden, test | test_snapshots | hidden,
         0, 0, false, "patterns", "naam bestand met patronen",
         [](S& s, const V& v) { s.pattern_file = v.text; }, Job::none},
        {'w', ValueKind::run_file, 0, "", test | hidden, test | hidden, 0, test, true, "weights",
         "naam bestand met gewichten, zoals bewaard door symprop",
         [](S& s, const V& v) { s.weights_files.emplace_back(v.text); }, Job::none},
        {'l', ValueKind::run_file, 0, "", test | cluster | vectors | projection | hidden,
         test | cluster | vectors | hidden, projection, test | cluster | vectors | projection, true,
         "vectors",
         "naam bestand met waarden van vectoren, zoals bewaard door symprop\n"
         "     (meer -l, bij -t elk met zijn -w: meer runs)",
         [](S& s, const V& v) { s.vectors_files.emplace_back(v.text); }, Job::none},
        {'u', ValueKind::run_file, 0, "", test_snapshots | cluster_snapshots | projection,
         test_snapshots | cluster_snapshots, projection,
         test_snapshots | cluster_snapshots | projection, true, "directory",
         "naam map met tussenstanden van een run (meer -u: meer runs)",
         [](S& s, const V& v) { s.snapshot_directories.emplace_back(v.text); }, Job::none},
        {'q', ValueKind::fraction, 0, "", test | test_snapshots, 0, 0, 0, false, "float",
         "tolerantie van de fouten (standaard 0.05)",
         [](S& s, const V& v) { s.quit_error = v.fraction; }, Job::none},
        {'Y', ValueKind::keyword, 0, "pca|mds", projection, 0, 0, 0, false, "pca|mds",
         "projectie: pca (hoofdcomponenten, standaard) of mds (klassieke schaling)",
         [](S& s, const V& v) {
             // Tells only two cases apart: whatever is not "pca" becomes classical scaling. A
             // third method needs a branch here as well as a word in the keyword list.
             s.projection = std::string(v.text) == "pca" ? ProjectionMethod::principal_components
                                                         : ProjectionMethod::classical_scaling;
         }, Job::none},
        {'a', ValueKind::flag, 0, "", cluster | cluster_snapshots | projection, 0, 0, 0, false, "",
         "ook !NILL en !ANY clusteren",
         [](S& s, const V&) { s.reserved_too = true; }, Job::none},
        {'b', ValueKind::count, 1, "", cluster, 0, 0, 0, false, "int",
         "aantal naaste buren per symbool (standaard 3)",
         [](S& s, const V& v) { s.neighbours = v.count; }, Job::none},
        {'M', ValueKind::keyword, 0, "average|complete|single|ward", cluster | cluster_snapshots, 0,
         0, 0, false, "method", "koppeling: average (standaard), complete, single of ward",
         [](S& s, const V& v) {
             // The words are compared with linkage_keyword, so the list in this row must spell
             // them the same way. A word that matches none leaves the linkage as it was. A new
             // linkage has to be added to both lists.
             for (Linkage method :
                  {Linkage::average, Linkage::complete, Linkage::single, Linkage::ward}) {
                 if (std::string(v.text) == linkage_keyword(method)) s.linkage = method;
             }
         }, Job::none},
        {'W', ValueKind::text, 0, "", cluster | cluster_snapshots | projection, 0, 0, 0, false,
         "words", "naam bestand met de te clusteren woorden, een per regel",
         [](S& s, const V& v) { s.word_list = v.text; }, Job::none},
        {'K', ValueKind::text, 0, "",
         test | test_snapshots | cluster | cluster_snapshots | projection, cluster_snapshots, 0, 0,
         false, "categories",
         "naam bestand met regels woord<TAB>categorie\n"
         "     (bij -t: hoe vaak het gevonden woord de categorie van het doel heeft)",
         [](S& s, const V& v) { s.categories_file = v.text; }, Job::none},
        {'C', ValueKind::count, 1, "", cluster, 0, 0, 0, false, "int",
         "aantal clusters (standaard het aantal categorieen)",
         [](S& s, const V& v) { s.clusters = v.count; }, Job::none},
        {'P', ValueKind::count, 0, "", cluster | cluster_snapshots, 0, 0, 0, false, "int",
         "aantal permutaties per toets (standaard 999; 0: geen)",
         [](S& s, const V& v) { s.permutations = v.count; }, Job::none},
        {'S', ValueKind::seed, 0, "", cluster | cluster_snapshots, 0, 0, 0, false, "int",
         "beginstand van de toevalsgenerator van de toetsen (standaard 1)",
         [](S& s, const V& v) { s.permutation_seed = v.seed; }, Job::none},
        {'U', ValueKind::count, 1, "", hidden, 0, 0, hidden, false, "slot",
         "invoerslot (vanaf 1) voor de gemiddelde activaties per woord (meer -U: meer slots)",
         [](S& s, const V& v) { s.hidden_slots.push_back(v.count); }, Job::none},
        {'Q', ValueKind::text, 0, "", hidden, 0, 0, 0, false, "names",
         "naam bestand met een naam per patroon, een per regel",
         [](S& s, const V& v) { s.pattern_names = v.text; }, Job::none},
        {'i', ValueKind::run_file, 0, "", curve | runs, curve, 0, curve | runs, true, "run-output",
         "naam bestand met de uitvoer van symprop (meer -i: meer runs)",
         [](S& s, const V& v) { s.run_outputs.emplace_back(v.text); }, Job::none},
        {'g', ValueKind::text, 0, "",
         test_snapshots | cluster | cluster_snapshots | curve | projection, 0, 0, 0, false,
         "picture.svg", "naam van het SVG-bestand voor de figuur",
         [](S& s, const V& v) { s.picture_file = v.text; }, Job::none},
        {'T', ValueKind::text, 0, "",
         test_snapshots | cluster | cluster_snapshots | curve | projection, 0, 0, 0, false,
         "title", "titel van de figuur",
         [](S& s, const V& v) { s.title = v.text; }, Job::none},
        {'L', ValueKind::flag, 0, "", curve, 0, 0, 0, false, "",
         "logaritmische schaal voor de fouten",
         [](S& s, const V&) { s.log_scale = true; }, Job::none},
        {'N', ValueKind::flag, 0, "", projection, 0, 0, 0, false, "",
         "de punten in de figuur zonder hun namen",
         [](S& s, const V&) { s.no_labels = true; }, Job::none},
        {'o', ValueKind::text, 0, "", every, hidden, 0, 0, false, "base",
         "begin van de namen van de tabellen (<begin>-<tabel>.tsv)",
         [](S& s, const V& v) { s.table_base = v.text; }, Job::none},
        {'f', ValueKind::flag, 0, "", every, 0, 0, 0, false, "",
         "een bestaand SVG-bestand of een bestaande tabel vervangen",
         [](S& s, const V&) { s.replace = true; }, Job::none},
    };
    // clang-format on
    return table;
}

// Upper and lower case are different options, as with -c and -C or -p and -P. Gives null for a
// letter without a row, which the caller must test for; otherwise the pointer is into the lasting
// table.
const AnalyseOption* find_analyse_option(char letter) {
    for (const AnalyseOption& option : analyse_options()) {
        if (option.letter == letter) return &option;
    }
    return nullptr;
}

// Test and cluster have two lines each, one per kind of input, so a job alone does not identify a
// line; the form does. Only the runs form fills in the two texts, as it takes plain arguments
// after its options.
const std::vector<FormLine>& form_lines() {
    static const std::vector<FormLine> lines = {
        {Form::test, Job::test, "", ""},
        {Form::test_snapshots, Job::test, "", ""},
        {Form::cluster, Job::cluster, "", ""},
        {Form::cluster_snapshots, Job::cluster, "", ""},
        {Form::curve, Job::curve, "", ""},
        {Form::vectors, Job::vectors, "", ""},
        {Form::projection, Job::projection, "", ""},
        {Form::runs, Job::runs, "resultaat ...", "result"},
        {Form::hidden, Job::hidden, "", ""},
    };
    return lines;
}

// Walks the table once per use, so that required options come first, then the alternatives, then
// the optional ones, each group in table order. For the hidden form this gives -p, -w, -l, -o,
// then no alternatives, then -U, -Q, -f.
std::vector<SynopsisEntry> synopsis_of(Form form) {
    const unsigned bit = form_bit(form);
    std::vector<SynopsisEntry> entries;
    for (const auto use :
         {SynopsisEntry::required, SynopsisEntry::either, SynopsisEntry::optional}) {
        for (const AnalyseOption& option : analyse_options()) {
            // Job letters are left out, being no options of a form, and so are options that this
            // form does not take.
            if (option.kind == ValueKind::job || (option.forms & bit) == 0) continue;
            // Required is tested before either, so an option has exactly one use per form and is
            // listed in just one of the three passes.
            const SynopsisEntry::Use its_use =
                (option.required & bit) != 0 ? SynopsisEntry::required
                : (option.either & bit) != 0 ? SynopsisEntry::either
                                             : SynopsisEntry::optional;
            // Repetition is looked up for this form alone: -w may repeat when testing but not in
            // the hidden form, though both require it. The entry points at the table's own row,
            // which outlives the list.
            if (its_use == use) entries.push_back({&option, use, (option.repeats & bit) != 0});
        }
    }
    return entries;
}

// The snapshots flag matters only for testing and clustering. The projection also accepts snapshot
// directories, but has a single form for both kinds of input.
Form form_of(Job job, bool snapshots) {
    switch (job) {
        case Job::test:
            return snapshots ? Form::test_snapshots : Form::test;
        case Job::cluster:
            return snapshots ? Form::cluster_snapshots : Form::cluster;
        case Job::curve:
            return Form::curve;
        case Job::vectors:
            return Form::vectors;
        case Job::projection:
            return Form::projection;
        case Job::runs:
            return Form::runs;
        // Job::none shares the way out with the hidden job and so also gives Form::hidden; a
        // caller for whom that matters must rule out a missing job first. With every job listed
        // and no default, a compiler can warn when a new one is forgotten here.
        case Job::hidden:
        case Job::none:
            break;
    }
    return Form::hidden;
}

// The reverse of the job rows, for text that has to name a job by its option. A job without a row
// gives a blank.
char job_letter(Job job) {
    for (const AnalyseOption& option : analyse_options()) {
        // The kind must be tested too: ordinary rows carry Job::none, so without it Job::none
        // would give 'p', the letter of the first such row, instead of a blank.
        if (option.kind == ValueKind::job && option.job == job) return option.letter;
    }
    return ' ';
}
