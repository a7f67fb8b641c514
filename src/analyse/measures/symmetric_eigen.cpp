#include "analyse/measures/symmetric_eigen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The pairs of `values` and the columns of `columns` (size x size), largest
// value first; equal values keep their order.
std::vector<EigenPair> sorted_pairs(const std::vector<double>& values,
                                    const SymmetricMatrix& columns) {
    const long n = columns.size;
    std::vector<long> order(n);
    for (long k = 0; k < n; ++k)
        order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](long a, long b) { return values[a] > values[b]; });
    std::vector<EigenPair> pairs(n);
    for (long k = 0; k < n; ++k) {
        pairs[k].value = values[order[k]];
        pairs[k].vector.resize(n);
        for (long r = 0; r < n; ++r)
            pairs[k].vector[r] = columns.at(r, order[k]);
    }
    return pairs;
}

// One Jacobi rotation in the plane (p, q) that makes a_pq zero, applied to
// `a` from both sides and to the columns of `v`. With
// theta = (a_qq - a_pp) / (2 a_pq), t = tan of the angle is the smaller root
// of t^2 + 2 theta t - 1 = 0, c = 1 / sqrt(t^2 + 1), s = t c.
void rotate(SymmetricMatrix& a, SymmetricMatrix& v, long p, long q) {
    const double a_pq = a.at(p, q);
    if (a_pq == 0) return;
    const double theta = (a.at(q, q) - a.at(p, p)) / (2 * a_pq);
    // For a huge theta, theta^2 would overflow; t is then 1 / (2 theta).
    const double t =
        std::fabs(theta) > 1e150
            ? 1 / (2 * theta)
            : (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
    const double c = 1 / std::sqrt(t * t + 1), s = t * c;
    a.at(p, p) -= t * a_pq;
    a.at(q, q) += t * a_pq;
    a.at(p, q) = a.at(q, p) = 0;
    for (long r = 0; r < a.size; ++r) {
        if (r == p || r == q) continue;
        const double a_rp = a.at(r, p), a_rq = a.at(r, q);
        a.at(r, p) = a.at(p, r) = c * a_rp - s * a_rq;
        a.at(r, q) = a.at(q, r) = s * a_rp + c * a_rq;
    }
    for (long r = 0; r < v.size; ++r) {
        const double v_rp = v.at(r, p), v_rq = v.at(r, q);
        v.at(r, p) = c * v_rp - s * v_rq;
        v.at(r, q) = s * v_rp + c * v_rq;
    }
}

// The fixed start of the orthogonal iteration: x <- x * 6364136223846793005 +
// 1442695040888963407 (mod 2^64), each value the top 53 bits as a fraction,
// less one half.
struct StartSequence {
    std::uint64_t state = 1;
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1p-53 - 0.5;
    }
};

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}

// Modified Gram-Schmidt on the vectors in order. A vector that (nearly)
// vanishes against the ones before it, as happens when the matrix's rank is
// below the block's size, is replaced by a fresh one from the start sequence.
void make_orthonormal(std::vector<std::vector<double>>& block, StartSequence& start) {
    for (std::size_t k = 0; k < block.size(); ++k) {
        std::vector<double>& x = block[k];
        for (int attempt = 0;; ++attempt) {
            const double before = std::sqrt(dot(x, x));
            for (std::size_t j = 0; j < k; ++j) {
                const double along = dot(x, block[j]);
                for (std::size_t i = 0; i < x.size(); ++i)
                    x[i] -= along * block[j][i];
            }
            const double norm = std::sqrt(dot(x, x));
            if (norm > 1e-12 * before && norm > 0) {
                for (double& value : x)
                    value /= norm;
                break;
            }
            for (double& value : x)
                value = start.next();
        }
    }
}

}  // namespace

std::vector<EigenPair> jacobi_eigenpairs(SymmetricMatrix a) {
    const long n = a.size;
    SymmetricMatrix v{n, std::vector<double>(n * n, 0.0)};
    for (long k = 0; k < n; ++k)
        v.at(k, k) = 1;
    double total = 0;
    for (double cell : a.cells)
        total += cell * cell;
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0;
        for (long p = 0; p < n; ++p) {
            for (long q = p + 1; q < n; ++q)
                off += 2 * a.at(p, q) * a.at(p, q);
        }
        if (off <= 1e-26 * total) break;  // (1e-13)^2
        for (long p = 0; p < n; ++p) {
            for (long q = p + 1; q < n; ++q)
                rotate(a, v, p, q);
        }
    }
    std::vector<double> values(n);
    for (long k = 0; k < n; ++k)
        values[k] = a.at(k, k);
    return sorted_pairs(values, v);
}

std::vector<EigenPair> iterated_eigenpairs(const SymmetricMatrix& a, long count, bool& converged) {
    const long n = a.size;
    const long width = std::min(n, count + 6);
    StartSequence start;
    std::vector<std::vector<double>> block(width, std::vector<double>(n));
    for (std::vector<double>& x : block) {
        for (double& value : x)
            value = start.next();
    }
    make_orthonormal(block, start);
    std::vector<std::vector<double>> image(width, std::vector<double>(n));
    std::vector<EigenPair> pairs(count);
    converged = false;
    for (int step = 0; step < 5000 && !converged; ++step) {
        // image = A block.
        for (long k = 0; k < width; ++k) {
            for (long i = 0; i < n; ++i) {
                double sum = 0;
                for (long j = 0; j < n; ++j)
                    sum += a.at(i, j) * block[k][j];
                image[k][i] = sum;
            }
        }
        // Rayleigh-Ritz: the block's small matrix H = block^T A block and
        // its eigenpairs turn the block into the best approximations it holds.
        SymmetricMatrix h{width, std::vector<double>(width * width)};
        for (long k = 0; k < width; ++k) {
            for (long l = k; l < width; ++l)
                h.at(k, l) = h.at(l, k) = (dot(block[k], image[l]) + dot(block[l], image[k])) / 2;
        }
        const std::vector<EigenPair> ritz = jacobi_eigenpairs(h);
        std::vector<std::vector<double>> turned(width, std::vector<double>(n, 0.0)),
            turned_image(width, std::vector<double>(n, 0.0));
        for (long k = 0; k < width; ++k) {
            for (long l = 0; l < width; ++l) {
                const double w = ritz[k].vector[l];
                for (long i = 0; i < n; ++i) {
                    turned[k][i] += w * block[l][i];
                    turned_image[k][i] += w * image[l][i];
                }
            }
        }
        converged = true;
        for (long k = 0; k < count; ++k) {
            double residual = 0;
            for (long i = 0; i < n; ++i) {
                const double r = turned_image[k][i] - ritz[k].value * turned[k][i];
                residual += r * r;
            }
            if (std::sqrt(residual) > 1e-10 * std::fabs(ritz[0].value)) converged = false;
            pairs[k].value = ritz[k].value;
            pairs[k].vector = turned[k];
        }
        block = std::move(turned_image);
        make_orthonormal(block, start);
    }
    return pairs;
}

std::vector<EigenPair> largest_eigenpairs(const SymmetricMatrix& a, long count, bool& converged) {
    converged = true;
    if (a.size <= jacobi_size_limit) {
        std::vector<EigenPair> pairs = jacobi_eigenpairs(a);
        pairs.resize(count);
        return pairs;
    }
    return iterated_eigenpairs(a, count, converged);
}
