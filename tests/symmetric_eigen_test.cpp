// The eigenpairs of symmetric matrices: Jacobi on matrices whose answer is
// known by hand, and the orthogonal iteration against Jacobi on matrices with
// a known spectrum, full and of low rank.
#include "analyse/measures/symmetric_eigen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// |A v - value v|, which is 0 for an eigenpair.
double residual(const SymmetricMatrix& a, const EigenPair& pair) {
    double sum = 0;
    for (long i = 0; i < a.size; ++i) {
        double image = 0;
        for (long j = 0; j < a.size; ++j)
            image += a.at(i, j) * pair.vector[j];
        sum += (image - pair.value * pair.vector[i]) * (image - pair.value * pair.vector[i]);
    }
    return std::sqrt(sum);
}

// Q diag(values) Q^T for an orthogonal Q of Householder reflections
// I - 2 w w^T / |w|^2 of two fixed directions, so that no eigenvector lies
// along an axis.
SymmetricMatrix with_spectrum(const std::vector<double>& values) {
    const long n = static_cast<long>(values.size());
    SymmetricMatrix q{n, std::vector<double>(n * n, 0.0)};
    for (long k = 0; k < n; ++k)
        q.at(k, k) = 1;
    for (int reflection = 0; reflection < 2; ++reflection) {
        std::vector<double> w(n);
        double norm = 0;
        for (long i = 0; i < n; ++i) {
            w[i] = reflection == 0 ? 1.0 + i : std::cos(0.7 * i);
            norm += w[i] * w[i];
        }
        SymmetricMatrix next = q;
        for (long i = 0; i < n; ++i) {
            for (long j = 0; j < n; ++j) {
                double along = 0;  // (w^T q)_j
                for (long l = 0; l < n; ++l)
                    along += w[l] * q.at(l, j);
                next.at(i, j) = q.at(i, j) - 2 * w[i] * along / norm;
            }
        }
        q = next;
    }
    SymmetricMatrix a{n, std::vector<double>(n * n, 0.0)};
    for (long i = 0; i < n; ++i) {
        for (long j = 0; j < n; ++j) {
            for (long k = 0; k < n; ++k)
                a.at(i, j) += q.at(i, k) * values[k] * q.at(j, k);
        }
    }
    return a;
}

}  // namespace

TEST(JacobiEigenpairs, SmallMatrixKnownByHand) {
    // [[2 1 0] [1 2 0] [0 0 5]]: 5 along e3, 3 along (1, 1, 0), 1 along (1, -1, 0).
    const SymmetricMatrix a{3, {2, 1, 0, 1, 2, 0, 0, 0, 5}};
    const std::vector<EigenPair> pairs = jacobi_eigenpairs(a);
    ASSERT_EQ(3u, pairs.size());
    const double expected[] = {5, 3, 1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(expected[k], pairs[k].value, 1e-14);
        EXPECT_LT(residual(a, pairs[k]), 1e-14);
    }
    EXPECT_NEAR(1.0, std::fabs(pairs[0].vector[2]), 1e-14);
    EXPECT_NEAR(std::sqrt(0.5), std::fabs(pairs[1].vector[0]), 1e-14);
    EXPECT_NEAR(pairs[1].vector[0], pairs[1].vector[1], 1e-14);
    EXPECT_NEAR(pairs[2].vector[0], -pairs[2].vector[1], 1e-14);
}

TEST(JacobiEigenpairs, KnownSpectrumWithRepeatsAndZeros) {
    const std::vector<double> values = {0, 7, 3, 3, 0.5, 0, 12, 1e-3};
    const SymmetricMatrix a = with_spectrum(values);
    const std::vector<EigenPair> pairs = jacobi_eigenpairs(a);
    const double sorted[] = {12, 7, 3, 3, 0.5, 1e-3, 0, 0};
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(sorted[k], pairs[k].value, 1e-12) << k;
        EXPECT_LT(residual(a, pairs[k]), 1e-12) << k;
    }
    // The vectors are orthonormal.
    for (int k = 0; k < 8; ++k) {
        for (int l = 0; l < 8; ++l) {
            double along = 0;
            for (int i = 0; i < 8; ++i)
                along += pairs[k].vector[i] * pairs[l].vector[i];
            EXPECT_NEAR(k == l ? 1.0 : 0.0, along, 1e-12);
        }
    }
}

TEST(IteratedEigenpairs, AgreeWithJacobi) {
    // A full spectrum with a small gap after the second value, and one of
    // rank two (as the double-centred matrix of points in a plane is), where
    // the block's other vectors vanish and are replaced.
    const struct {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"full", {9, 8.5, 8, 5, 4, 3, 2.5, 2, 1.5, 1, 0.5, 0.25, 0.1, 0.05, 0, 0, 0, 0, 0, 0}},
        {"rank two", {0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const SymmetricMatrix a = with_spectrum(c.values);
        const std::vector<EigenPair> exact = jacobi_eigenpairs(a);
        bool converged = false;
        const std::vector<EigenPair> iterated = iterated_eigenpairs(a, 2, converged);
        EXPECT_TRUE(converged) << c.name;
        ASSERT_EQ(2u, iterated.size()) << c.name;
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(exact[k].value, iterated[k].value, 1e-9) << c.name;
            EXPECT_LT(residual(a, iterated[k]), 1e-9 * exact[0].value) << c.name;
            double along = 0;  // the same vector up to its sign
            for (long i = 0; i < a.size; ++i)
                along += exact[k].vector[i] * iterated[k].vector[i];
            EXPECT_NEAR(1.0, std::fabs(along), 1e-9) << c.name;
        }
    }
}

TEST(LargestEigenpairs, BeyondTheJacobiLimitIterates) {
    std::vector<double> values(jacobi_size_limit + 20, 0.0);
    values[5] = 3;
    values[100] = 2;
    values[150] = 1;
    const SymmetricMatrix a = with_spectrum(values);
    bool converged = false;
    const std::vector<EigenPair> pairs = largest_eigenpairs(a, 2, converged);
    EXPECT_TRUE(converged);
    ASSERT_EQ(2u, pairs.size());
    EXPECT_NEAR(3, pairs[0].value, 1e-9);
    EXPECT_NEAR(2, pairs[1].value, 1e-9);
    EXPECT_LT(residual(a, pairs[1]), 1e-9);
}
