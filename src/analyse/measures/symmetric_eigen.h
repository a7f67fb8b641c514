// The largest eigenvalues of a real symmetric matrix and their eigenvectors,
// for the projections (projection.h): by cyclic Jacobi rotations for small
// matrices, by orthogonal (subspace) iteration for large ones. All in double.
#pragma once

#include <vector>

// A symmetric matrix of size x size, row-major: a[i * size + j] = a[j * size + i].
struct SymmetricMatrix {
    long size = 0;
    std::vector<double> cells;
    double& at(long i, long j) { return cells[i * size + j]; }
    double at(long i, long j) const { return cells[i * size + j]; }
};

struct EigenPair {
    double value = 0;
    std::vector<double> vector;  // of unit length; its sign is the caller's to fix
};

// Matrices up to this size are decomposed whole by Jacobi rotations; larger
// ones (classical scaling of many words) by orthogonal iteration.
constexpr long jacobi_size_limit = 200;

// Every eigenpair, largest value first (equal values in the order the
// rotations leave them). Cyclic Jacobi: sweeps of rotations over every
// off-diagonal cell in row order, until the off-diagonal cells' norm is at
// most 1e-13 times the matrix's (or 100 sweeps).
std::vector<EigenPair> jacobi_eigenpairs(SymmetricMatrix a);

// The `count` largest eigenpairs of a positive semi-definite matrix by
// orthogonal iteration: a block of min(size, count + 6) vectors, started from
// a fixed pseudo-random block (a linear congruential sequence), multiplied by
// the matrix and made orthonormal again (Gram-Schmidt) each step, with a
// Rayleigh-Ritz step (Jacobi on the block's small matrix). Stops when each
// wanted pair leaves a residual |A v - value v| of at most 1e-10 times the
// largest value, or after 5000 steps; `converged` says which.
std::vector<EigenPair> iterated_eigenpairs(const SymmetricMatrix& a, long count, bool& converged);

// The `count` largest eigenpairs (count <= size): Jacobi up to
// jacobi_size_limit, orthogonal iteration beyond; `converged` is false when
// the iteration did not converge (the job warns of it).
std::vector<EigenPair> largest_eigenpairs(const SymmetricMatrix& a, long count, bool& converged);
