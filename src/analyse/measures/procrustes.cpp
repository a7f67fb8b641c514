#include "analyse/measures/procrustes.h"

#include <cmath>

#include "base/two_sum.h"

namespace {

// sqrt(x^2 + y^2) rounded once, to the nearest double but in ties closer
// than about 2^-100 of a step: the squares and their sum kept exact in two
// doubles, the square root corrected by one Newton step on the residual.
// (The C libraries' hypot misround in a few cases in a thousand, each in its
// own.)
double length_of(double x, double y) {
    const double xx = x * x, yy = y * y;
    const double xx_error = std::fma(x, x, -xx), yy_error = std::fma(y, y, -yy);
    double sum_error = 0;
    const double sum = two_sum(xx, yy, sum_error);
    if (sum == 0) return 0;
    const double root = std::sqrt(sum);
    const double residual = std::fma(-root, root, sum) + (sum_error + xx_error + yy_error);
    return root + residual / (2 * root);
}

PlanePoint centroid(const std::vector<PlanePoint>& points) {
    PlanePoint sum;
    for (const PlanePoint& p : points) {
        sum.x += p.x;
        sum.y += p.y;
    }
    const double n = static_cast<double>(points.size());
    return {sum.x / n, sum.y / n};
}

}  // namespace

ProcrustesFit fit_procrustes(const std::vector<PlanePoint>& moving,
                             const std::vector<PlanePoint>& target) {
    ProcrustesFit fit;
    fit.from_centre = centroid(moving);
    fit.to_centre = centroid(target);
    // a, b as rotated; a', b' with m_y negated first.
    double a = 0, b = 0, a_reflected = 0, b_reflected = 0;
    for (std::size_t i = 0; i < moving.size(); ++i) {
        const double mx = moving[i].x - fit.from_centre.x, my = moving[i].y - fit.from_centre.y;
        const double tx = target[i].x - fit.to_centre.x, ty = target[i].y - fit.to_centre.y;
        a += mx * tx + my * ty;
        b += mx * ty - my * tx;
        a_reflected += mx * tx - my * ty;
        b_reflected += mx * ty + my * tx;
    }
    const double turned = length_of(a, b), reflected = length_of(a_reflected, b_reflected);
    fit.reflect = reflected > turned;
    const double length = fit.reflect ? reflected : turned;
    if (length > 0) {
        fit.cosine = (fit.reflect ? a_reflected : a) / length;
        fit.sine = (fit.reflect ? b_reflected : b) / length;
    }
    for (std::size_t i = 0; i < moving.size(); ++i) {
        const PlanePoint moved = apply_procrustes(fit, moving[i]);
        const double dx = moved.x - target[i].x, dy = moved.y - target[i].y;
        fit.residual += dx * dx + dy * dy;
    }
    return fit;
}

PlanePoint apply_procrustes(const ProcrustesFit& fit, PlanePoint point) {
    const double x = point.x - fit.from_centre.x;
    const double y = (point.y - fit.from_centre.y) * (fit.reflect ? -1 : 1);
    return {fit.cosine * x - fit.sine * y + fit.to_centre.x,
            fit.sine * x + fit.cosine * y + fit.to_centre.y};
}
