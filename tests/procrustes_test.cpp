// The Procrustes fit in the plane: a turned, shifted copy comes back exactly
// (residual 0), a mirrored one through the reflection, and a copy of another
// size keeps its size (no scaling), its residual known by hand.
#include "analyse/measures/procrustes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const std::vector<PlanePoint> shape = {{2, 1}, {-2, 1}, {-2, -1}, {2, -1}, {0.5, 0.25}};

std::vector<PlanePoint> moved(const std::vector<PlanePoint>& points, double angle, bool mirror,
                              double scale, PlanePoint shift) {
    std::vector<PlanePoint> result;
    for (const PlanePoint& p : points) {
        const double y = mirror ? -p.y : p.y;
        result.push_back({scale * (std::cos(angle) * p.x - std::sin(angle) * y) + shift.x,
                          scale * (std::sin(angle) * p.x + std::cos(angle) * y) + shift.y});
    }
    return result;
}

}  // namespace

TEST(Procrustes, TurnedOrMirroredCopyComesBack) {
    for (const bool mirror : {false, true}) {
        for (const double angle : {0.0, 0.3, 2.0, -2.9}) {
            const std::vector<PlanePoint> copy = moved(shape, angle, mirror, 1, {5, -3});
            const ProcrustesFit fit = fit_procrustes(copy, shape);
            EXPECT_EQ(mirror, fit.reflect) << angle;
            EXPECT_NEAR(0, fit.residual, 1e-24) << angle;
            for (std::size_t i = 0; i < shape.size(); ++i) {
                const PlanePoint back = apply_procrustes(fit, copy[i]);
                EXPECT_NEAR(shape[i].x, back.x, 1e-13);
                EXPECT_NEAR(shape[i].y, back.y, 1e-13);
            }
        }
    }
}

TEST(Procrustes, NoScaling) {
    // Twice the size, turned: turned back but not shrunk, so each centred
    // point stays |p| from its target, the residual the sum of |p - c|^2.
    const std::vector<PlanePoint> copy = moved(shape, 1.0, false, 2, {1, 1});
    const ProcrustesFit fit = fit_procrustes(copy, shape);
    EXPECT_FALSE(fit.reflect);
    const double cx = 0.5 / 5, cy = 0.25 / 5;
    double expected = 0;
    for (const PlanePoint& p : shape)
        expected += (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
    EXPECT_NEAR(expected, fit.residual, 1e-12);
    EXPECT_NEAR(std::cos(-1.0), fit.cosine, 1e-14);
    EXPECT_NEAR(std::sin(-1.0), fit.sine, 1e-14);
}

// The rotation's length sqrt(a^2 + b^2) is the nearest double, on every
// machine: here a = 2 t_x and b = 2 t_y, whose length lies so near a
// midpoint that glibc's hypot rounds it the other way (to ...125bcp+3).
TEST(Procrustes, TheRotationIsDividedByTheNearestLength) {
    const double tx = 0x1.b36674d138984p+1, ty = 0x1.a64ad8d9675cp+1;
    const ProcrustesFit fit = fit_procrustes({{1, 0}, {-1, 0}}, {{tx, ty}, {-tx, -ty}});
    const double length = 0x1.2f468968125bdp+3;  // sqrt(a^2 + b^2) to 60 digits, rounded
    EXPECT_FALSE(fit.reflect);
    EXPECT_EQ(2 * tx / length, fit.cosine);
    EXPECT_EQ(2 * ty / length, fit.sine);
}
