// The merge tree of a set of points. Average, complete and Ward linkage run
// the nearest-neighbour chain; single linkage keeps each cluster's nearest
// neighbour. Both take O(n^2) time and give the merges of joining the closest
// pair again and again, with its tie rule, because these four linkages are
// reducible: joining two clusters never brings the union closer to a third
// cluster than the nearer of the two was.
#include "analyse/linkage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "analyse/distance.h"
#include "base/report.h"
#include "run/free_memory.h"

namespace {

// The distances between the clusters, one per pair of slots i < j, in the
// order (0,1), (0,2), ..., (0,n-1), (1,2), ...: n(n-1)/2 entries. A cluster
// lives in the slot of its lowest-numbered point. For Ward they are squared
// distances, which the Lance-Williams update for Ward needs.
struct Condensed {
    long n = 0;
    std::vector<double> cells;

    double& at(long i, long j) {
        if (i > j) std::swap(i, j);
        const std::size_t row = static_cast<std::size_t>(i);
        return cells[row * static_cast<std::size_t>(n) - row * (row + 1) / 2 +
                     static_cast<std::size_t>(j - i - 1)];
    }
};

// Two slots joined, lower first, at `height` (a matrix value).
struct Join {
    long low = 0;
    long high = 0;
    double height = 0;
};

// The Lance-Williams update: the distance from slot k (size_k) to the union of
// slots a and b (sizes size_a, size_b), from d_ak, d_bk and d_ab.
double joined_distance(Linkage method, double d_ak, double d_bk, double d_ab, long size_a,
                       long size_b, long size_k) {
    switch (method) {
        case Linkage::average:
            return static_cast<double>((static_cast<long double>(size_a) * d_ak +
                                        static_cast<long double>(size_b) * d_bk) /
                                       (size_a + size_b));
        case Linkage::complete:
            return std::max(d_ak, d_bk);
        case Linkage::single:
            return std::min(d_ak, d_bk);
        case Linkage::ward:
            break;
    }
    // Squared distances: ((a + k) d_ak + (b + k) d_bk - k d_ab) / (a + b + k).
    const long double sum = static_cast<long double>(size_a + size_k) * d_ak +
                            static_cast<long double>(size_b + size_k) * d_bk -
                            static_cast<long double>(size_k) * d_ab;
    return static_cast<double>(std::max(0.0L, sum / (size_a + size_b + size_k)));
}

// Joins slots low < high: the union takes slot `low`, `high` leaves `active`.
void join(Condensed& matrix, std::vector<long>& active, std::vector<long>& size, Linkage method,
          long low, long high) {
    const double d_ab = matrix.at(low, high);
    for (long k : active) {
        if (k == low || k == high) continue;
        matrix.at(low, k) = joined_distance(method, matrix.at(low, k), matrix.at(high, k), d_ab,
                                            size[low], size[high], size[k]);
    }
    size[low] += size[high];
    active.erase(std::find(active.begin(), active.end(), high));
}

// The slot nearest to x among the active ones; of equally near slots the
// lowest, which orders x's pairs as the tie rule does.
long nearest_slot(Condensed& matrix, const std::vector<long>& active, long x) {
    long best = -1;
    double best_distance = 0;
    for (long y : active) {
        if (y == x) continue;
        const double d = matrix.at(x, y);
        if (best < 0 || d < best_distance) {
            best = y;
            best_distance = d;
        }
    }
    return best;
}

// Average, complete and Ward: follow nearest neighbours from a cluster until
// two are each other's nearest, join those and go on from the rest of the
// chain. Pairs compare by (distance, lower slot, higher slot), a strict order,
// so a chain never repeats a cluster.
std::vector<Join> chain_joins(Condensed& matrix, Linkage method) {
    const long n = matrix.n;
    std::vector<long> active(n), size(n, 1), chain;
    std::iota(active.begin(), active.end(), 0L);
    std::vector<Join> joins;
    while (active.size() > 1) {
        if (chain.empty()) chain.push_back(active.front());
        const long x = chain.back();
        const long y = nearest_slot(matrix, active, x);
        if (chain.size() >= 2 && y == chain[chain.size() - 2]) {
            chain.resize(chain.size() - 2);
            joins.push_back({std::min(x, y), std::max(x, y), matrix.at(x, y)});
            join(matrix, active, size, method, std::min(x, y), std::max(x, y));
        } else {
            chain.push_back(y);
        }
    }
    return joins;
}

// Single linkage: every active slot knows its nearest slot. A join only brings
// clusters closer, so after one the others' nearest stay right once the union
// is offered to them; only the union's own nearest is searched anew.
std::vector<Join> single_joins(Condensed& matrix) {
    const long n = matrix.n;
    std::vector<long> active(n), size(n, 1), nearest(n);
    std::iota(active.begin(), active.end(), 0L);
    for (long x : active)
        nearest[x] = nearest_slot(matrix, active, x);
    std::vector<Join> joins;
    while (active.size() > 1) {
        // The closest pair, ties to the lowest slots.
        long low = -1, high = -1;
        double best = 0;
        for (long x : active) {
            const long a = std::min(x, nearest[x]), b = std::max(x, nearest[x]);
            const double d = matrix.at(a, b);
            if (low < 0 || d < best || (d == best && (a < low || (a == low && b < high)))) {
                low = a;
                high = b;
                best = d;
            }
        }
        joins.push_back({low, high, best});
        join(matrix, active, size, Linkage::single, low, high);
        for (long k : active) {
            if (k == low) continue;
            if (nearest[k] == low || nearest[k] == high) {
                nearest[k] = low;
            } else {
                const double d = matrix.at(k, low), old = matrix.at(k, nearest[k]);
                if (d < old || (d == old && low < nearest[k])) nearest[k] = low;
            }
        }
        nearest[low] = nearest_slot(matrix, active, low);
    }
    return joins;
}

}  // namespace

Dendrogram average_linkage(const std::vector<std::string>& names,
                           const std::vector<std::vector<double>>& points) {
    return build_dendrogram(names, points, Linkage::average);
}

const char* linkage_name(Linkage method) {
    switch (method) {
        case Linkage::average:
            return "gemiddelde koppeling";
        case Linkage::complete:
            return "volledige koppeling";
        case Linkage::single:
            return "enkelvoudige koppeling";
        case Linkage::ward:
            break;
    }
    return "methode van Ward";
}

long double linkage_bytes(long points) {
    const long double n = points;
    return n * (n - 1) / 2 * sizeof(double) + n * 64;
}

unsigned long memory_for_linkage() {
    unsigned long available = free_memory_bytes();
    // The process's address space and its data (with the stack) in pages:
    // the first and sixth fields of /proc/self/statm.
    unsigned long address_pages = 0, data_pages = 0, skip = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &address_pages, &skip, &skip, &skip,
                        &skip, &data_pages) != 6)
            address_pages = data_pages = 0;
        std::fclose(statm);
    }
    const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
    const struct {
        int resource;
        unsigned long used;
    } limits[] = {{RLIMIT_AS, address_pages * page}, {RLIMIT_DATA, data_pages * page}};
    for (const auto& l : limits) {
        struct rlimit limit;
        if (getrlimit(l.resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
        const unsigned long left = limit.rlim_cur > l.used ? limit.rlim_cur - l.used : 1;
        if (available == 0 || left < available) available = left;
    }
    return available;
}

void check_linkage_size(long points, unsigned long available) {
    const long double needed = linkage_bytes(points);
    // Past what a size_t counts, the matrix cannot even be asked for.
    const long double largest = static_cast<long double>(SIZE_MAX) / 2;
    if ((available != 0 && needed > available) || needed > largest) {
        if (available == 0) available = static_cast<unsigned long>(largest);
        const long double megabyte = 1024.0L * 1024.0L;
        fatal(
            "Te veel woorden om te clusteren: %li woorden vragen %.0Lf MB voor hun onderlinge "
            "afstanden, er is %.0Lf MB vrij",
            points, needed / megabyte, available / megabyte);
    }
}

Dendrogram build_dendrogram(const std::vector<std::string>& names,
                            const std::vector<std::vector<double>>& points, Linkage method) {
    const long n = static_cast<long>(names.size());
    Dendrogram tree;
    tree.names = names;
    if (n < 2) return tree;
    Condensed matrix;
    matrix.n = n;
    matrix.cells.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n - 1) / 2);
    for (long i = 0; i < n; ++i) {
        for (long j = i + 1; j < n; ++j) {
            const long double squared =
                squared_distance(points[i].data(), points[j].data(), points[i].size());
            matrix.at(i, j) = method == Linkage::ward ? static_cast<double>(squared)
                                                      : euclidean_distance(squared);
        }
    }
    std::vector<Join> joins =
        method == Linkage::single ? single_joins(matrix) : chain_joins(matrix, method);
    matrix.cells = {};

    // The chain finds the joins out of order: put them in the order of the
    // closest pair first, which their (height, low, high) gives.
    std::sort(joins.begin(), joins.end(), [](const Join& x, const Join& y) {
        if (x.height != y.height) return x.height < y.height;
        return x.low != y.low ? x.low < y.low : x.high < y.high;
    });
    // Number the clusters. Each set of joined slots has as root its lowest
    // slot, whose cluster number is cluster[root]. Following the roots rather
    // than the slots keeps the tree whole even if rounding put a join before
    // one it builds on.
    std::vector<long> root(n), cluster(n), size(n, 1);
    std::iota(root.begin(), root.end(), 0L);
    std::iota(cluster.begin(), cluster.end(), 0L);
    const auto find_root = [&root](long slot) {
        while (root[slot] != slot)
            slot = root[slot] = root[root[slot]];
        return slot;
    };
    for (const Join& j : joins) {
        const long a = find_root(j.low), b = find_root(j.high);
        const long low = std::min(a, b), high = std::max(a, b);
        const double distance =
            method == Linkage::ward ? std::sqrt(std::max(0.0, j.height)) : j.height;
        size[low] += size[high];
        root[high] = low;
        tree.merges.push_back({cluster[low], cluster[high], distance, size[low]});
        cluster[low] = n + static_cast<long>(tree.merges.size()) - 1;
    }
    return tree;
}
