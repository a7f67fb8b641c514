// The orthogonal Procrustes fit of one configuration of points in the plane
// onto another of the same points: both centred, then the rotation, or
// rotation with reflection, that brings the first nearest to the second in
// the sum of squared distances. No scaling: every run's coordinates are in
// the units of its vectors, and a run that spread its words wider should
// show it.
#pragma once

#include <vector>

#include "analyse/measures/projection.h"

struct ProcrustesFit {
    PlanePoint from_centre;  // the centroid of the configuration moved
    PlanePoint to_centre;    // the centroid of the target
    double cosine = 1;       // of the rotation angle
    double sine = 0;
    bool reflect = false;  // the second coordinate is negated before rotating
    // The sum over the points of the squared distance between each moved
    // point and its target.
    double residual = 0;
};

// The fit of `moving` onto `target` (equal sizes, point i the same word in
// both). With
//   a = sum (m_x t_x + m_y t_y), b = sum (m_x t_y - m_y t_x)
// over the centred points, the best rotation has cos, sin = (a, b) /
// sqrt(a^2 + b^2); with the reflection (m_y negated) the same with a' and b'.
// The reflection is taken only when it brings the points strictly nearer.
ProcrustesFit fit_procrustes(const std::vector<PlanePoint>& moving,
                             const std::vector<PlanePoint>& target);

// A point moved by the fit: centred, reflected if so, rotated, and put
// around the target's centroid.
PlanePoint apply_procrustes(const ProcrustesFit& fit, PlanePoint point);
