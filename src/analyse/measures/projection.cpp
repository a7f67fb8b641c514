/*
 * Reduces vectors to points in the plane by an eigenproblem on a symmetric matrix. fit_projection
 * picks the method; both routes build their matrix, take its leading pairs from two_largest, fix
 * the axis signs and store in the Projection what project_onto needs later. Principal components
 * gets its fitted coordinates from project_onto itself, whereas classical scaling computes them
 * directly from the eigenvectors. An axis without variance is carried along as value 0 and a zero
 * vector, which the later divisions test for.
 */
#include "analyse/measures/projection.h"

#include <algorithm>
#include <cmath>

#include "analyse/measures/symmetric_eigen.h"
#include "base/report.h"

namespace {

// The length is taken from `a` alone, so `b` must be at least as long.
double squared_distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t c = 0; c < a.size(); ++c)
        sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

// The two largest eigenpairs of `a`; a 1 x 1 matrix has a second pair of
// value 0 and a zero vector. Values below 1e-12 of the first (rounding left
// by a matrix of rank one or zero) become 0, their vectors zero.
// A matrix whose eigenvectors were not settled goes to `fit`.
std::vector<EigenPair> two_largest(const SymmetricMatrix& a, Projection& fit) {
    bool converged = true;
    std::vector<EigenPair> pairs = largest_eigenpairs(a, std::min<long>(2, a.size), converged);
    if (!converged) fit.unsettled_size = a.size;
    pairs.resize(2);
    for (EigenPair& pair : pairs) {
        // Callers index the vector over the full matrix size, so an absent pair needs real zeros.
        if (pair.vector.empty()) pair.vector.assign(a.size, 0.0);
        // The first pair is compared with itself: it passes when positive and is zeroed otherwise,
        // before the second is measured against it. The negated comparison also sends a NaN to 0.
        if (!(pair.value > 1e-12 * pairs[0].value)) {
            pair.value = 0;
            std::fill(pair.vector.begin(), pair.vector.end(), 0.0);
        }
    }
    return pairs;
}

// -1 when the first coordinate that is more than 1e-6 of the largest in size
// is negative, else 1.
double sign_to_fix(const std::vector<double>& coordinates) {
    double largest = 0;
    for (double c : coordinates)
        largest = std::max(largest, std::fabs(c));
    for (double c : coordinates) {
        // For (1e-9, -2, 3) the threshold is 3e-6: the first value is skipped as rounding noise
        // and -2 gives -1. The comparison is strict, so coordinates that are all 0 fall through to
        // 1.
        if (std::fabs(c) > 1e-6 * largest) return c < 0 ? -1.0 : 1.0;
    }
    return 1.0;
}

void fit_principal_components(Projection& fit, const std::vector<std::vector<double>>& points) {
    const long n = static_cast<long>(points.size());
    const long d = static_cast<long>(points[0].size());
    fit.mean.assign(d, 0.0);
    for (const std::vector<double>& x : points) {
        for (long c = 0; c < d; ++c)
            fit.mean[c] += x[c];
    }
    for (double& m : fit.mean)
        m /= n;
    // centred[i][c] = x_ic - mean_c
    std::vector<std::vector<double>> centred = points;
    for (std::vector<double>& x : centred) {
        for (long c = 0; c < d; ++c)
            x[c] -= fit.mean[c];
    }
    // The smaller of the two matrices is decomposed: 50 points of length 300 need a 50 x 50 matrix
    // instead of 300 x 300.
    const bool by_gram = d > n;
    const long size = by_gram ? n : d;
    SymmetricMatrix scatter{size, std::vector<double>(size * size, 0.0)};
    for (long a = 0; a < size; ++a) {
        for (long b = a; b < size; ++b) {
            double sum = 0;
            if (by_gram) {
                for (long c = 0; c < d; ++c)
                    sum += centred[a][c] * centred[b][c];
            } else {
                for (long i = 0; i < n; ++i)
                    sum += centred[i][a] * centred[i][b];
            }
            // Just the upper triangle is summed; mirroring it keeps the matrix exactly symmetric.
            scatter.at(a, b) = scatter.at(b, a) = sum;
        }
    }
    const std::vector<EigenPair> pairs = two_largest(scatter, fit);
    for (int k = 0; k < 2; ++k) {
        fit.values[k] = pairs[k].value;
        if (!by_gram) {
            fit.axes[k] = pairs[k].vector;
            continue;
        }
        // v = X_c^T u / sqrt(value), of unit length since u is.
        fit.axes[k].assign(d, 0.0);
        // The axis stays a zero vector, which avoids dividing by a zero root.
        if (pairs[k].value == 0) continue;
        const double root = std::sqrt(pairs[k].value);
        for (long i = 0; i < n; ++i) {
            for (long c = 0; c < d; ++c)
                fit.axes[k][c] += centred[i][c] * pairs[k].vector[i] / root;
        }
    }
    // Needs fit.mean and both axes in place. The signs can be judged only from these coordinates,
    // so the axes are flipped afterwards, together with the coordinates; flipping one without the
    // other would put later points on the mirrored side.
    fit.coordinates = project_onto(fit, points);
    std::vector<double> along(n);
    for (int k = 0; k < 2; ++k) {
        for (long i = 0; i < n; ++i)
            along[i] = k == 0 ? fit.coordinates[i].x : fit.coordinates[i].y;
        if (sign_to_fix(along) > 0) continue;
        for (double& c : fit.axes[k])
            c = -c;
        for (PlanePoint& p : fit.coordinates)
            (k == 0 ? p.x : p.y) *= -1;
    }
    // The sum of squares equals the trace of the scatter matrix and of the Gram matrix, so the
    // shares come out alike whichever was used.
    double total = 0;
    for (const std::vector<double>& x : centred) {
        for (double c : x)
            total += c * c;
    }
    for (int k = 0; k < 2; ++k)
        fit.shares[k] = total > 0 ? fit.values[k] / total : 0;
}

void fit_classical_scaling(Projection& fit, const std::vector<std::vector<double>>& points) {
    const long n = static_cast<long>(points.size());
    // project_onto measures new points against these, so the fit keeps its own copy.
    fit.fitted = points;
    // squares[i][j] = |x_i - x_j|^2; row[i] its row mean, grand the mean of all.
    SymmetricMatrix b{n, std::vector<double>(n * n, 0.0)};
    for (long i = 0; i < n; ++i) {
        for (long j = i + 1; j < n; ++j)
            b.at(i, j) = b.at(j, i) = squared_distance(points[i], points[j]);
    }
    std::vector<double> row(n, 0.0);
    double grand = 0;
    for (long i = 0; i < n; ++i) {
        for (long j = 0; j < n; ++j)
            row[i] += b.at(i, j);
        // The row's sum must be added before the next line turns it into a mean.
        grand += row[i];
        row[i] /= n;
    }
    grand /= static_cast<double>(n) * n;
    // B_ij = -1/2 (D2_ij - row_i - row_j + grand)
    for (long i = 0; i < n; ++i) {
        // Done in place, since each cell needs just its own old value and the means. Two points 2
        // apart have squares 0 and 4, row means 2 and grand mean 2, so the diagonal becomes 1 and
        // the other cells -1.
        for (long j = 0; j < n; ++j)
            b.at(i, j) = -0.5 * (b.at(i, j) - row[i] - row[j] + grand);
    }
    fit.centred_squares.resize(n);
    double total = 0;
    for (long i = 0; i < n; ++i) {
        // B_ii is the squared distance of point i from the centroid; project_onto needs it after
        // the matrix is gone.
        fit.centred_squares[i] = b.at(i, i);
        total += b.at(i, i);
    }
    const std::vector<EigenPair> pairs = two_largest(b, fit);
    fit.coordinates.assign(n, PlanePoint{});
    for (int k = 0; k < 2; ++k) {
        fit.values[k] = pairs[k].value;
        fit.units[k] = pairs[k].vector;
        const double root = std::sqrt(pairs[k].value);
        std::vector<double> along(n);
        for (long i = 0; i < n; ++i)
            along[i] = fit.units[k][i] * root;
        // The eigenvector turns with the coordinates, because project_onto derives the side of a
        // new point from it.
        if (sign_to_fix(along) < 0) {
            for (double& u : fit.units[k])
                u = -u;
            for (double& c : along)
                c = -c;
        }
        for (long i = 0; i < n; ++i)
            (k == 0 ? fit.coordinates[i].x : fit.coordinates[i].y) = along[i];
        fit.shares[k] = total > 0 ? fit.values[k] / total : 0;
    }
}

}  // namespace

void check_scaling_size(long words, unsigned long available) {
    // Multiplied as doubles, so that a large word count cannot overflow a long. 20000 words take
    // 3.2e9 bytes, shown as 3052 MB.
    const double bytes = 8.0 * static_cast<double>(words) * static_cast<double>(words);
    if (available != 0 && bytes > available)
        fatal(
            "Te veel woorden voor klassieke schaling: %li woorden vragen %.0f MB, er is %.0f "
            "MB vrij",
            words, bytes / (1 << 20), static_cast<double>(available) / (1 << 20));
}

Projection fit_projection(const std::vector<std::vector<double>>& points, ProjectionMethod method) {
    Projection fit;
    // Must be set before fitting: fit_principal_components calls project_onto, which branches on
    // it.
    fit.method = method;
    if (method == ProjectionMethod::principal_components) {
        fit_principal_components(fit, points);
    } else {
        fit_classical_scaling(fit, points);
    }
    return fit;
}

std::vector<PlanePoint> project_onto(const Projection& fit,
                                     const std::vector<std::vector<double>>& points) {
    std::vector<PlanePoint> placed(points.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
        const std::vector<double>& z = points[p];
        double coordinate[2] = {0, 0};
        if (fit.method == ProjectionMethod::principal_components) {
            for (int k = 0; k < 2; ++k) {
                for (std::size_t c = 0; c < z.size(); ++c)
                    coordinate[k] += (z[c] - fit.mean[c]) * fit.axes[k][c];
            }
        } else {
            // Gower: 1/2 sum_i u_ik (B_ii - |z - x_i|^2) / sqrt(value_k).
            for (std::size_t i = 0; i < fit.fitted.size(); ++i) {
                // With fitted points 0 and 2 on a line, B_ii is 1, u = (1, -1) / sqrt(2) and the
                // value 2. Placing z = 0 gives gaps 1 and -3, a sum of 4 / sqrt(2), and so
                // coordinate 1, the same as the fitted first point has.
                const double gap = fit.centred_squares[i] - squared_distance(z, fit.fitted[i]);
                for (int k = 0; k < 2; ++k)
                    coordinate[k] += fit.units[k][i] * gap;
            }
            // An axis with value 0 puts every new point at 0 instead of dividing by zero.
            for (int k = 0; k < 2; ++k)
                coordinate[k] =
                    fit.values[k] > 0 ? coordinate[k] / 2 / std::sqrt(fit.values[k]) : 0;
        }
        placed[p] = {coordinate[0], coordinate[1]};
    }
    return placed;
}
