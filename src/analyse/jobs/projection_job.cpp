/*
 * Puts the word vectors of one or more runs in a plane and reports them as text, tables and a
 * picture. The first run's last frame sets a word order, and in_reference_order brings the vectors
 * of the other frames into it, so index w is the same word throughout. A run is fitted on its last
 * frame, its earlier frames are projected onto those axes, and a later run is then turned onto the
 * first. The output functions are called after the last run is computed and read runs.front(), so
 * the list must not be empty.
 */
#include "analyse/jobs/projection_job.h"
#include "analyse/outputs/job_files.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analyse/inputs/snapshot_directory.h"
#include "analyse/inputs/word_selection.h"
#include "analyse/measures/linkage.h"
#include "analyse/measures/procrustes.h"
#include "analyse/measures/projection.h"
#include "analyse/outputs/projection_picture.h"
#include "analyse/outputs/tables.h"
#include "base/printed.h"
#include "base/report.h"

namespace {

// One run: its frames (the snapshots oldest first, or the one -l file) and
// every word's place in each, in the words' order of the first run.
struct ProjectedRun {
    std::string source;                           // the -l file or the -u directory
    RunName name;                                 // its result base and seed
    std::vector<long> epochs;                     // of the frames; empty for a -l file
    Projection fit;                               // fitted on the last frame
    // places[f] goes with epochs[f] when there are epochs; back() is the frame the axes were
    // fitted on.
    std::vector<std::vector<PlanePoint>> places;  // places[f][w]
    // Stays 0 for the first run, which is the target of the others' fits.
    double residual = 0;                          // of the Procrustes fit onto the first run
};

// The words of the first run's last frame: the order every run follows.
struct Reference {
    Selection words;
    std::string file;
    std::map<std::string, long> index;  // word -> its place in words.names
};

// The vectors of `frame` in the reference's word order; the same words or
// "Woorden van %s verschillen van die van %s".
std::vector<std::vector<double>> in_reference_order(const Reference& reference,
                                                    const Selection& frame,
                                                    const std::string& file) {
    // Equal counts and every name found make the two word lists the same, provided that a
    // selection holds no word twice.
    const std::size_t n = reference.words.names.size();
    std::vector<std::vector<double>> points(n);
    bool same = frame.names.size() == n;
    for (std::size_t w = 0; same && w < n; ++w) {
        const auto found = reference.index.find(frame.names[w]);
        if (found == reference.index.end()) {
            same = false;
            break;
        }
        // The vector moves to its word's place in the reference: with reference a, b, c and a
        // frame c, a, b, the frame's first vector lands in points[2].
        points[found->second] = frame.points[w];
    }
    if (!same)
        fatal("Woorden van %s verschillen van die van %s", file.c_str(), reference.file.c_str());
    return points;
}

// The category of word w, empty for a word the -K file gives none (and
// for every word without -K).
std::string category_of(const Selection& words, std::size_t w) {
    // Without categories w lies past the end of the list, and a negative entry marks a word that
    // has none; both give the empty string.
    if (w >= words.category.size()) return "";
    const long category = words.category[w];
    return category >= 0 ? words.category_names[static_cast<std::size_t>(category)] : "";
}

// A figure of the projection as a table holds it: the double computed, to
// the last digit, without a sign on zero.
std::string coordinate_cell(double value) {
    // Adding 0.0 turns -0.0 into 0.0 and leaves other values as they are.
    return exact_number(value + 0.0);
}

const char* method_name(ProjectionMethod method) {
    return method == ProjectionMethod::principal_components ? "pca" : "mds";
}

// `number` counts the runs from 0: the blank line before a section and the Procrustes line are for
// later runs, since the first is not turned. The words are listed with their places in the last
// frame, after the turn if there was one.
void print_run(const AnalyseSettings& settings, const ProjectedRun& run, std::size_t number,
               const ProjectedRun& first, const Reference& reference) {
    const std::vector<std::string>& names = reference.words.names;
    if (number > 0) std::printf("\n");
    std::printf("Projectie van %zu woorden uit %s (%s)", names.size(), run.source.c_str(),
                seed_phrase(run.name).c_str());
    if (!run.epochs.empty())
        std::printf(" (%zu tussenstanden, epoch %li tot %li)", run.epochs.size(),
                    run.epochs.front(), run.epochs.back());
    std::printf(settings.projection == ProjectionMethod::principal_components
                    ? " op de hoofdcomponenten:\n"
                    : " met klassieke schaling:\n");
    std::printf("  as 1: %.2f%% van de variantie, as 2: %.2f%%\n", printed(100 * run.fit.shares[0]),
                printed(100 * run.fit.shares[1]));
    if (!run.epochs.empty())
        std::printf("  de assen van epoch %li, de eerdere tussenstanden erop geplaatst\n",
                    run.epochs.back());
    if (number > 0)
        std::printf("  gedraaid op run %s (Procrustes), rest %.6g\n", first.name.base.c_str(),
                    printed(run.residual));
    std::size_t width = 0;
    for (const std::string& name : names)
        width = std::max(width, name.size());
    for (std::size_t w = 0; w < names.size(); ++w) {
        const PlanePoint& p = run.places.back()[w];
        std::printf("  %-*s %10.4f %10.4f", static_cast<int>(width), names[w].c_str(), printed(p.x),
                    printed(p.y));
        const std::string category = category_of(reference.words, w);
        if (!category.empty()) std::printf("  %s", category.c_str());
        std::printf("\n");
    }
}

std::string coordinates_table(const std::vector<ProjectedRun>& runs, const Reference& reference) {
    // The first run decides for the whole table whether there is an epoch column, so the runs must
    // be all snapshot directories or all single files; epochs[f] below would be out of range for a
    // run without epochs.
    const bool several = runs.size() > 1, snapshots = !runs.front().epochs.empty();
    const bool categories = !reference.words.category_names.empty();
    std::string text = several ? "run\tseed\t" : "";
    if (snapshots) text += "epoch\t";
    text += categories ? "word\tcategory\tx\ty\n" : "word\tx\ty\n";
    // Rows go by run, then frame, then word: 2 runs of 3 snapshots over 10 words give 60 rows.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        for (std::size_t f = 0; f < runs[r].places.size(); ++f) {
            for (std::size_t w = 0; w < reference.words.names.size(); ++w) {
                if (several) text += run_cells(runs[r].name) + "\t";
                if (snapshots) append_to(text, "%li\t", runs[r].epochs[f]);
                text += reference.words.names[w];
                // A word without a category still gets its tab and an empty cell, which keeps x
                // and y in their columns.
                if (categories)
                    text += "\t" + category_of(reference.words, w);
                const PlanePoint& p = runs[r].places[f][w];
                text += "\t" + coordinate_cell(p.x) + "\t" + coordinate_cell(p.y) + "\n";
            }
        }
    }
    return text;
}

// One row per run. The shares belong to the run's own axes as fitted, before the turn onto the
// first run, whereas coordinates_table holds the turned points.
std::string axes_table(const AnalyseSettings& settings, const std::vector<ProjectedRun>& runs) {
    const bool several = runs.size() > 1, snapshots = !runs.front().epochs.empty();
    std::string text = several ? "run\tseed\t" : "";
    text += "source\tmethod";
    if (snapshots) text += "\tepoch";
    text += "\tshare_x\tshare_y";
    text += several ? "\tprocrustes_residual\n" : "\n";
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const ProjectedRun& run = runs[r];
        if (several) text += run_cells(run.name) + "\t";
        text += run.source + "\t" + method_name(settings.projection);
        if (snapshots) append_to(text, "\t%li", run.epochs.back());
        text += "\t" + coordinate_cell(run.fit.shares[0]) + "\t" + coordinate_cell(run.fit.shares[1]);
        if (several) text += "\t" + coordinate_cell(run.residual);
        text += "\n";
    }
    return text;
}

ProjectionPicture picture_of(const AnalyseSettings& settings, const std::vector<ProjectedRun>& runs,
                             const Reference& reference) {
    ProjectionPicture picture;
    const bool pca = settings.projection == ProjectionMethod::principal_components;
    const char* method = pca ? "hoofdcomponenten" : "klassieke schaling";
    const bool snapshots = !runs.front().epochs.empty();
    // A title from the settings replaces the composed one, which names the source of a single run
    // but just the number of several, and gives the epoch range for a single run of snapshots.
    if (settings.title) {
        picture.title = *settings.title;
    } else if (runs.size() > 1) {
        picture.title = (snapshots ? "Paden van de woorden in " : "Projectie van ") +
                        std::to_string(runs.size()) + " runs (" + method + ")";
    } else {
        picture.title = (snapshots ? "Paden van de woorden in " : "Projectie van ") +
                        runs.front().source + " (" + method + ")";
        if (snapshots)
            append_to(picture.title, ", epoch %li tot %li", runs.front().epochs.front(),
                      runs.front().epochs.back());
    }
    // The shares are the first run's because the others are turned onto its axes. For a single run
    // a share of 0.4213 on the first axis gives "hoofdcomponent 1 (42.1% van de variantie)".
    for (int k = 0; k < 2; ++k) {
        std::string label = pca ? "hoofdcomponent " : "dimensie ";
        append_to(label, "%d (%.1f%% van de variantie%s)", k + 1, 100 * runs.front().fit.shares[k],
                  runs.size() > 1 ? " in run 1" : "");
        (k == 0 ? picture.x_label : picture.y_label) = label;
    }
    picture.words = reference.words.names;
    picture.category = reference.words.category;
    picture.category_names = reference.words.category_names;
    for (const ProjectedRun& run : runs) {
        picture.places.push_back(run.places);
        if (!run.epochs.empty()) picture.epochs.push_back(run.epochs);
        picture.run_names.push_back(run.name.base + " (" + seed_phrase(run.name) + ")");
    }
    picture.labels = !settings.no_labels;
    return picture;
}

}  // namespace

// Every run is computed before the first is printed, so a refusal over a later run comes before
// any summary appears on standard output.
void run_projection_job(const AnalyseSettings& settings) {
    const WordChoice word_choice = choose_words(settings.word_list, settings.reserved_too);
    std::optional<CategoryList> categories;
    if (settings.categories_file) categories = read_categories(*settings.categories_file);

    // Each run's frames: its snapshots, or its one -l file.
    struct Frames {
        std::string source;
        std::vector<Snapshot> snapshots;
        RunName name;  // a snapshot directory names its run itself
    };
    std::vector<Frames> sources;
    // A single file becomes a run of one snapshot with epoch -1, which the loop below takes as no
    // epoch. Files come before directories, and the first source becomes the reference.
    for (const std::string& file : settings.vectors_files)
        sources.push_back({file, {{-1, file}}, name_run(file)});
    for (const std::string& directory : settings.snapshot_directories)
        sources.push_back({directory, list_snapshots(directory), name_snapshot_run(directory)});

    Reference reference;
    std::vector<ProjectedRun> runs;
    for (const Frames& source : sources) {
        ProjectedRun run;
        run.source = source.source;
        run.name = source.name;
        // Must refer to the element itself, as the loop over the snapshots recognises this frame
        // by its address.
        const Snapshot& last = source.snapshots.back();
        const Selection fitted = select_words(word_choice, last.vectors_file, categories);
        // The first run fixes the word order, and its size checks serve for the later runs too:
        // in_reference_order refuses a run with other words, so n cannot differ.
        if (runs.empty()) {
            reference.words = fitted;
            reference.file = last.vectors_file;
            for (std::size_t w = 0; w < fitted.names.size(); ++w)
                reference.index[fitted.names[w]] = static_cast<long>(w);
            const long n = static_cast<long>(fitted.names.size());
            if (n < 2)
                fatal("Te weinig woorden om te projecteren in %s", last.vectors_file.c_str());
            // Classical scaling works on a matrix of n by n, so its size is checked before the fit
            // is begun.
            if (settings.projection == ProjectionMethod::classical_scaling)
                check_scaling_size(n, memory_for_linkage());
        }
        run.fit = fit_projection(in_reference_order(reference, fitted, last.vectors_file),
                                 settings.projection);
        // A warning and not a refusal: the run goes on with the axes as they stand.
        if (run.fit.unsettled_size > 0)
            std::fprintf(stderr,
                         "Let op: de eigenvectoren van een matrix van %li bij %li zijn na 5000 "
                         "stappen niet tot op 1e-10 bepaald\n",
                         run.fit.unsettled_size, run.fit.unsettled_size);
        for (const Snapshot& snapshot : source.snapshots) {
            if (snapshot.epoch >= 0) run.epochs.push_back(snapshot.epoch);
            if (&snapshot == &last) {
                run.places.push_back(run.fit.coordinates);
                continue;
            }
            const Selection frame =
                select_words(word_choice, snapshot.vectors_file, categories);
            // Placed on the axes, a vector must have the fitted length.
            const std::size_t length = fitted.points.front().size();
            // The length is compared within a run only; runs may differ in it, as they meet only
            // as points in the plane. A frame without words passes here and is refused by
            // in_reference_order for its count.
            if (!frame.points.empty() && frame.points.front().size() != length)
                fatal("Vectorlengte %zu van %s verschilt van %zu van %s",
                      frame.points.front().size(), snapshot.vectors_file.c_str(), length,
                      last.vectors_file.c_str());
            run.places.push_back(
                project_onto(run.fit, in_reference_order(reference, frame, snapshot.vectors_file)));
        }
        // Axes fitted separately can come out mirrored or rotated, so a later run's last frame is
        // fitted onto the first run's, word by word in the shared order. The same turn goes to the
        // run's earlier frames, so that its paths stay in one piece.
        if (!runs.empty()) {
            const ProcrustesFit turn =
                fit_procrustes(run.places.back(), runs.front().places.back());
            run.residual = turn.residual;
            for (std::vector<PlanePoint>& frame : run.places) {
                for (PlanePoint& p : frame)
                    p = apply_procrustes(turn, p);
            }
        }
        runs.push_back(std::move(run));
    }

    for (std::size_t r = 0; r < runs.size(); ++r)
        print_run(settings, runs[r], r, runs.front(), reference);
    // The tables and the picture are gathered in `files`, so publish_job_files must stay the last
    // step.
    JobFiles files(settings.replace, settings.table_base);
    if (settings.table_base) {
        put_table(files, "projectie", coordinates_table(runs, reference), false);
        put_table(files, "assen", axes_table(settings, runs), false);
    }
    if (settings.picture_file) {
        OutputFile file(*settings.picture_file, files.batch);
        write_projection_svg(file, picture_of(settings, runs, reference));
        file.close();
        files.notices.push_back("Figuur bewaard in " + *settings.picture_file);
    }
    publish_job_files(files);
}
