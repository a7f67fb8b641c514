// Two-dimensional projections of points (word vectors): principal components
// of their covariance, or classical (Torgerson) scaling of their Euclidean
// distances; and points that took no part in the fit (earlier snapshots of
// the same words) placed on the same axes. All arithmetic in double; the
// eigenpairs come from symmetric_eigen.h. Drawing and tables are the
// projection job's.
#pragma once

#include <array>
#include <vector>

// How the vectors are put in the plane (-Y pca|mds).
enum class ProjectionMethod { principal_components, classical_scaling };

struct PlanePoint {
    double x = 0;
    double y = 0;
};

// A fit of two axes to n points of length d (points[i][c], i < n, c < d).
//
// Principal components: the eigenvectors of the scatter matrix
// X_c^T X_c (d x d, X_c the points less their mean), or, when d > n, those
// of the Gram matrix X_c X_c^T (n x n), turned into axes v = X_c^T u /
// sqrt(value); a point's coordinate is (x - mean) . v.
//
// Classical scaling: the eigenvectors u of B = -1/2 J D2 J (n x n, D2 the
// squared distances, J the centring matrix I - 11^T/n); the fitted points'
// coordinates are u sqrt(value). A new point z is placed by Gower's rule,
// coordinate k = 1/2 sum_i u_ik (B_ii - |z - x_i|^2) / sqrt(value_k).
//
// On Euclidean points both give the same coordinates, and the same for new
// points: B = X_c X_c^T shares its non-zero eigenvalues with the scatter
// matrix.
//
// Each axis's sign is fixed so that the first fitted point whose coordinate
// on it is more than 1e-6 of the largest in size lies on the positive side.
// An axis whose eigenvalue is at most 1e-12 of the first's (the points lie on
// a line, or on one point) carries nothing: its coordinates are 0 and its
// share 0.
struct Projection {
    ProjectionMethod method = ProjectionMethod::principal_components;
    double values[2] = {0, 0};  // the two largest eigenvalues, largest first
    // The share of the points' total variance (the trace) each axis explains;
    // 0 when the points do not vary at all.
    double shares[2] = {0, 0};
    std::vector<PlanePoint> coordinates;  // of the fitted points, in their order

    // Principal components: the mean (length d) and the two unit axes.
    std::vector<double> mean;
    std::array<std::vector<double>, 2> axes;
    // Classical scaling: the fitted points, the diagonal B_ii and the two
    // unit eigenvectors u (length n).
    std::vector<std::vector<double>> fitted;
    std::vector<double> centred_squares;
    std::array<std::vector<double>, 2> units;
    // The size of the matrix whose eigenvectors the iteration did not settle
    // to 1e-10 within its steps; 0 when they were.
    long unsettled_size = 0;
};

// Classical scaling holds the n x n matrix B, 8 bytes a cell: "Te veel
// woorden voor klassieke schaling: %li woorden vragen %.0Lf MB, er is %.0Lf MB
// vrij" when that exceeds `available` bytes (0: unknown, anything passes).
void check_scaling_size(long words, unsigned long available);

// Fits the projection to `points` (at least two, all of one length).
Projection fit_projection(const std::vector<std::vector<double>>& points, ProjectionMethod method);

// The coordinates of `points` (of the fitted length) on the fit's axes.
std::vector<PlanePoint> project_onto(const Projection& fit,
                                     const std::vector<std::vector<double>>& points);
