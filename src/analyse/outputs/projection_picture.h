// The projection job's picture: the words as points in the plane with their
// labels (placed by label_placement.h, never one on another), coloured by
// category, each run with a marker of its own, and with snapshots each
// word's path from its first to its last place, every k-th snapshot marked.
// Both axes on one scale, so that distances in the picture are distances in
// the projection.
#pragma once

#include <string>
#include <vector>

#include "analyse/measures/projection.h"
#include "base/output_file.h"

struct ProjectionPicture {
    std::string title;
    std::string x_label, y_label;
    std::vector<std::string> words;
    // category[w]: an index into category_names, -1 for a word without one;
    // both empty without categories.
    std::vector<long> category;
    std::vector<std::string> category_names;
    // places[r][f][w]: word w in frame f (a snapshot, oldest first) of run r.
    // A word's label stands at its mean place in the runs' last frames.
    std::vector<std::vector<std::vector<PlanePoint>>> places;
    // epochs[r][f]: the epoch of frame f of run r; empty without snapshots.
    std::vector<std::vector<long>> epochs;
    // Per run, its name in the legend (with several runs): "base (seed)".
    std::vector<std::string> run_names;
    bool labels = true;  // false (-N): the points without their words
};

void write_projection_svg(OutputFile& file, const ProjectionPicture& picture);
