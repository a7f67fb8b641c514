// The hidden-activation job (-H): a trained network (-w, -l) presented with
// the patterns of -p, and what its hidden layer makes of each, in two forms
// each: a table and a vectors file in symprop's own format, which the
// cluster, projection and table jobs read like any vectors file.
//
//   <base>-verborgen.tsv  pattern name input hidden_1 ... hidden_H
//       a row per pattern in file order: its number from 1, its entry's
//       name in the vectors file, its input words (blank-separated), and the
//       activation of every hidden unit.
//   <base>-verborgen.vec  !NILL (0.05) and !ANY (0.5), then an entry per
//       pattern under its name (pattern_names.h).
//   <base>-verborgen.log  beside it, as beside each vectors file the job
//       writes: "# symprop-analyse -H -p P -w W -l L" and, when the run's log
//       gives it, "# begintoestand N", so that the jobs reading the vectors
//       file name the run's seed.
//   with -U slot:
//   <base>-verborgen-woorden.tsv  word patterns hidden_1 ... hidden_H
//       a row per word that stands in that input slot, in the order of the
//       vectors file: the patterns it stands there in, and the mean
//       activation of every hidden unit over them (hidden_activations.h).
//   <base>-verborgen-woorden.vec  !NILL, !ANY, then an entry per such word.
//   With several -U, those two for each slot s, named
//   <base>-verborgen-woorden-<s>.tsv and .vec.
#pragma once

#include <string>
#include <vector>

#include "analyse/jobs/analyse_options.h"

// The files the job writes for table base `base` and the slots of -U, in
// the order it writes them.
std::vector<std::string> hidden_job_files(const std::string& base, const std::vector<long>& slots);

void run_hidden_job(const AnalyseSettings& settings);
