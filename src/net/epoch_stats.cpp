// The statistics line: error totals from the error table, and the mean and
// sample standard deviation of both weight matrices and of the vectors.
#include <cstdio>

#include "base/extended.h"
#include "base/printed.h"
#include "data/symbols.h"
#include "net/network.h"
#include "net/stats_line.h"

namespace {

// Mean and sample variance of rows first_row.. and columns 1.. of a weight
// matrix: two passes, float accumulators, squares taken in double.
struct Spread {
    float mean = 0.0f;
    float variance = 0.0f;
};

Spread weight_spread(const Table<float>& W) {
    const long count = (W.rows - 1) * (W.columns - 1);
    float sum = 0.0f;
    for (long r = 1; r < W.rows; ++r) {
        for (long c = 1; c < W.columns; ++c)
            sum = store(sum + extended(W[r][c]));
    }
    Spread spread;
    spread.mean = store(extended(sum) / count);
    float squares = 0.0f;
    for (long r = 1; r < W.rows; ++r) {
        for (long c = 1; c < W.columns; ++c) {
            squares =
                store(squares + extended(square_of(to_double(extended(W[r][c]) - spread.mean))));
        }
    }
    spread.variance = store(extended(squares) / (count - 1));
    return spread;
}

// The same over the vectors of every symbol but "!NILL" and "!ANY". A statistic
// that is undefined for want of components is 0.
Spread vector_spread(const SymbolTable& symbols) {
    const Table<float>& vectors = symbols.vectors;
    const long count = (symbol_count(symbols) - 2) * vectors.columns;
    Spread spread;
    if (count == 0) return spread;
    float sum = 0.0f;
    for (long y = 2; y < symbol_count(symbols); ++y) {
        for (long c = 0; c < vectors.columns; ++c)
            sum = store(sum + extended(vectors[y][c]));
    }
    spread.mean = store(extended(sum) / count);
    if (count == 1) return spread;
    float squares = 0.0f;
    for (long y = 2; y < symbol_count(symbols); ++y) {
        for (long c = 0; c < vectors.columns; ++c) {
            squares = store(squares +
                            extended(square_of(to_double(extended(vectors[y][c]) - spread.mean))));
        }
    }
    spread.variance = store(extended(squares) / (count - 1));
    return spread;
}

}  // namespace

void print_epoch_stats(long epoch, const Network& net, const SymbolTable& symbols,
                       const Table<float>& errors, float quit_error) {
    const Spread w1 = weight_spread(net.W1);
    const Spread w2 = weight_spread(net.W2);

    const extended threshold = 3 * extended(quit_error);
    float total = 0.0f;
    float highest = 0.0f;
    long above = 0;
    for (long p = 0; p < errors.rows; ++p) {
        for (long k = 0; k < errors.columns; ++k) {
            const float e = errors[p][k];
            total = store(total + extended(e));
            if (e > highest) highest = e;
            if (e > threshold) ++above;
        }
    }
    const Spread vectors = vector_spread(symbols);
    std::printf(stats_line_format.data(), epoch, printed(total), printed(highest), above,
                printed(sqrt_of(w1.variance)), printed(sqrt_of(w2.variance)), printed(w1.mean),
                printed(w2.mean), printed(sqrt_of(vectors.variance)), printed(vectors.mean));
    std::fflush(stdout);
}
