// Projections onto two dimensions: principal components and classical
// scaling on points whose answer is known by hand (on a line, on the corners
// of a rectangle), the two against each other on random points (equal on
// Euclidean points, new points too), and the sign rule.
#include "analyse/measures/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyse/measures/symmetric_eigen.h"
#include "support/capture.h"

namespace {

using Points = std::vector<std::vector<double>>;

const ProjectionMethod both[] = {ProjectionMethod::principal_components,
                                 ProjectionMethod::classical_scaling};

// n points of length d, each coordinate from a fixed linear congruential
// sequence, in [-0.5, 0.5).
Points random_points(long n, long d, unsigned long seed) {
    Points points(n, std::vector<double>(d));
    for (auto& point : points) {
        for (double& c : point) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            c = static_cast<double>(seed >> 11) * 0x1p-53 - 0.5;
        }
    }
    return points;
}

void expect_same_places(const std::vector<PlanePoint>& expected,
                        const std::vector<PlanePoint>& actual, double tolerance, const char* what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].x, actual[i].x, tolerance) << what << " point " << i;
        EXPECT_NEAR(expected[i].y, actual[i].y, tolerance) << what << " point " << i;
    }
}

}  // namespace

TEST(Projection, KnownAnswers) {
    const struct {
        const char* name;
        Points points;
        double shares[2];
        std::vector<PlanePoint> places;
    } cases[] = {
        // On the line (1, 1, 1) t in three dimensions, t = -1, 0, 2, 5: all
        // the variance on the first axis, at sqrt(3) (t - 1.5); the first
        // point's coordinate is negative, so the axis is turned round.
        {"line",
         {{-1, -1, -1}, {0, 0, 0}, {2, 2, 2}, {5, 5, 5}},
         {1, 0},
         {{2.5 * std::sqrt(3.0), 0},
          {1.5 * std::sqrt(3.0), 0},
          {-0.5 * std::sqrt(3.0), 0},
          {-3.5 * std::sqrt(3.0), 0}}},
        // The corners of a 4 x 2 rectangle, turned by 30 degrees and
        // shifted: variances 16 and 4 of 20; the first corner on the
        // positive side of both axes.
        {"rectangle",
         {{1 + 2 * std::cos(0.5236) - std::sin(0.5236),
           2 + 2 * std::sin(0.5236) + std::cos(0.5236)},
          {1 - 2 * std::cos(0.5236) - std::sin(0.5236),
           2 - 2 * std::sin(0.5236) + std::cos(0.5236)},
          {1 - 2 * std::cos(0.5236) + std::sin(0.5236),
           2 - 2 * std::sin(0.5236) - std::cos(0.5236)},
          {1 + 2 * std::cos(0.5236) + std::sin(0.5236),
           2 + 2 * std::sin(0.5236) - std::cos(0.5236)}},
         {0.8, 0.2},
         {{2, 1}, {-2, 1}, {-2, -1}, {2, -1}}},
        // One point twice and another: a line again, the second axis empty.
        {"two places",
         {{1, 1}, {1, 1}, {4, 5}},
         {1, 0},
         {{5.0 / 3, 0}, {5.0 / 3, 0}, {-10.0 / 3, 0}}},
        // Every point the same: nothing to show, and no division by zero.
        {"one place", {{0.5, 0.5}, {0.5, 0.5}}, {0, 0}, {{0, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        for (const ProjectionMethod method : both) {
            const Projection fit = fit_projection(c.points, method);
            EXPECT_NEAR(c.shares[0], fit.shares[0], 1e-12) << c.name;
            EXPECT_NEAR(c.shares[1], fit.shares[1], 1e-12) << c.name;
            expect_same_places(c.places, fit.coordinates, 1e-12, c.name);
            // The fitted points placed again as new ones land where they are.
            expect_same_places(c.places, project_onto(fit, c.points), 1e-12, c.name);
        }
    }
}

TEST(Projection, AWordOnTheMeanDoesNotTurnAnAxis) {
    // Three points on a line, the first halfway between the others: its
    // coordinate is 0 but for rounding, and of either sign; the sign rule
    // passes over it (1e-6 of the largest) to the second point, which lies
    // on the positive side, on 50 lines.
    for (unsigned long seed = 1; seed <= 50; ++seed) {
        const Points ends = random_points(2, 3, seed);
        Points points = {{}, ends[0], ends[1]};
        for (int k = 0; k < 3; ++k)
            points[0].push_back((ends[0][k] + ends[1][k]) / 2);
        for (const ProjectionMethod method : both) {
            const Projection fit = fit_projection(points, method);
            EXPECT_GT(fit.coordinates[1].x, 0) << "line " << seed;
            EXPECT_LT(fit.coordinates[2].x, 0) << "line " << seed;
            EXPECT_NEAR(0, fit.coordinates[0].x, 1e-12) << "line " << seed;
        }
    }
}

TEST(Projection, NewPointsOnTheRectangle) {
    const Points corners = {{2, 1}, {-2, 1}, {-2, -1}, {2, -1}};
    const Points later = {{1, 0.5}, {0, 0}, {3, -2}, {-1, 4}};
    const std::vector<PlanePoint> expected = {{1, 0.5}, {0, 0}, {3, -2}, {-1, 4}};
    for (const ProjectionMethod method : both) {
        const Projection fit = fit_projection(corners, method);
        expect_same_places(expected, project_onto(fit, later), 1e-12, "new points");
    }
}

TEST(Projection, ScalingEqualsComponentsOnEuclideanPoints) {
    // Few words in many dimensions (the Gram route), many words in few (the
    // scatter matrix), and more words than Jacobi takes (orthogonal
    // iteration for the scaling).
    const struct { long n, d; } sizes[] = {{6, 20}, {40, 5}, {jacobi_size_limit + 50, 4}};
    for (const auto& size : sizes) {
        const Points points = random_points(size.n, size.d, 7 + size.n);
        const Points later = random_points(5, size.d, 99);
        const Projection components =
            fit_projection(points, ProjectionMethod::principal_components);
        const Projection scaling = fit_projection(points, ProjectionMethod::classical_scaling);
        EXPECT_NEAR(components.shares[0], scaling.shares[0], 1e-9);
        EXPECT_NEAR(components.shares[1], scaling.shares[1], 1e-9);
        EXPECT_GT(components.shares[1], 0.05);  // a true plane, not a line
        expect_same_places(components.coordinates, scaling.coordinates, 1e-8, "fitted");
        expect_same_places(project_onto(components, later), project_onto(scaling, later), 1e-8,
                           "new");
    }
}

TEST(Projection, SharesAreTheVarianceAlongTheAxes) {
    // Checked from the definition: the variance of the coordinates on each
    // axis over the total variance, and no other direction holds more than
    // the first (tried against a few).
    const Points points = random_points(30, 6, 3);
    const Projection fit = fit_projection(points, ProjectionMethod::principal_components);
    double total = 0;
    for (std::size_t c = 0; c < 6; ++c) {
        double mean = 0;
        for (const auto& p : points)
            mean += p[c] / 30;
        for (const auto& p : points)
            total += (p[c] - mean) * (p[c] - mean);
    }
    double along_x = 0, along_y = 0;
    for (const PlanePoint& p : fit.coordinates) {
        along_x += p.x * p.x;
        along_y += p.y * p.y;
    }
    EXPECT_NEAR(fit.shares[0], along_x / total, 1e-12);
    EXPECT_NEAR(fit.shares[1], along_y / total, 1e-12);
    EXPECT_GT(fit.shares[0], fit.shares[1]);
    for (const auto& direction : random_points(20, 6, 11)) {
        double norm = 0, along = 0;
        for (double c : direction)
            norm += c * c;
        for (const auto& p : points) {
            double dot = 0;
            for (std::size_t c = 0; c < 6; ++c)
                dot += (p[c] - fit.mean[c]) * direction[c];
            along += dot * dot / norm;
        }
        EXPECT_LE(along / total, fit.shares[0] + 1e-12);
    }
}

TEST(Projection, ScalingTooLargeForTheMemoryIsRefused) {
    const Outcome refused = run_captured([] { check_scaling_size(100000, 1UL << 30); });
    EXPECT_EQ(1, refused.status);
    EXPECT_EQ(report("Te veel woorden voor klassieke schaling: 100000 woorden vragen 76294 MB, er "
                     "is 1024 MB vrij"),
              refused.err);
    EXPECT_EQ(0, run_captured([] { check_scaling_size(10000, 1UL << 30); }).status);
    EXPECT_EQ(0, run_captured([] { check_scaling_size(100000, 0); }).status);
}
