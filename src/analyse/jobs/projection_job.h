// The projection job (-j): the words' vectors of each run (-l), or of each
// snapshot of each run (-u), put in the plane by principal components or
// classical scaling (projection.h); several runs turned onto the first by a
// Procrustes fit (procrustes.h). A summary on standard output, the
// coordinates and the fits as tables (-o), the picture (-g,
// projection_picture.h).
#pragma once

#include "analyse/jobs/analyse_options.h"

void run_projection_job(const AnalyseSettings& settings);
