// The merge tree of a set of points, in O(n^2) time on a condensed distance
// matrix. Single linkage is the minimum spanning tree of the points, grown
// from the first point; average, complete and Ward linkage follow the
// nearest-neighbour chain. Both are exact: these four linkages are
// reducible (joining two clusters never brings the union closer to a third
// cluster than the nearer of the two was), so the chain's joins are those of
// joining a closest pair again and again; and the clusters of single linkage
// at any height are the parts the spanning tree's lighter edges connect.
// Both make their choices among equals as scipy's linkage makes them, so
// that the two give the same tree on the same distances, ties included.
#include "analyse/measures/linkage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "analyse/measures/distance.h"
#include "base/report.h"
#include "run/free_memory.h"

namespace {

// The distances between the clusters, one per pair of slots i < j, in the
// order (0,1), (0,2), ..., (0,n-1), (1,2), ...: n(n-1)/2 entries. A cluster
// lives in the slot of one of its points. For Ward they are squared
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

// Two slots joined at `height` (a matrix value): the clusters holding
// points a and b when the join is made.
struct Join {
    long a = 0;
    long b = 0;
    double height = 0;
};

// The Lance-Williams update: the distance from slot k (size_k) to the union of
// slots a and b (sizes size_a, size_b), from d_ak, d_bk and d_ab.
double joined_distance(Linkage method, double d_ak, double d_bk, double d_ab, long size_a,
                       long size_b, long size_k) {
    switch (method) {
        case Linkage::average:
            return to_double((extended(size_a) * d_ak + extended(size_b) * d_bk) /
                             (size_a + size_b));
        case Linkage::complete:
            return std::max(d_ak, d_bk);
        case Linkage::single:
            return std::min(d_ak, d_bk);
        case Linkage::ward:
            break;
    }
    // Squared distances: ((a + k) d_ak + (b + k) d_bk - k d_ab) / (a + b + k).
    const extended sum = extended(size_a + size_k) * d_ak + extended(size_b + size_k) * d_bk -
                         extended(size_k) * d_ab;
    const extended joined = sum / (size_a + size_b + size_k);
    return to_double(0 < joined ? joined : extended(0));  // 0 for a NaN too
}

// Single linkage, as scipy grows the tree: from point 0, each step adds the
// point nearest to the tree (reach[i], its least distance to any point in
// the tree; of equally near points the first). The join is recorded between
// the point added last and the new one: both are in the tree that the new
// point joins, which is all that labelling the clusters asks.
std::vector<Join> spanning_tree_joins(Condensed& matrix) {
    const long n = matrix.n;
    std::vector<char> in_tree(n, 0);
    std::vector<double> reach(n, INFINITY);
    std::vector<Join> joins;
    joins.reserve(n - 1);
    long x = 0;
    for (long k = 0; k + 1 < n; ++k) {
        in_tree[x] = 1;
        long y = -1;
        double least = INFINITY;
        for (long i = 0; i < n; ++i) {
            if (in_tree[i]) continue;
            reach[i] = std::min(reach[i], matrix.at(x, i));
            if (y < 0 || reach[i] < least) {
                y = i;
                least = reach[i];
            }
        }
        joins.push_back({x, y, least});
        x = y;
    }
    return joins;
}

// Average, complete and Ward, as scipy follows the chain: from the first
// remaining cluster, go to its nearest cluster until two are each other's
// nearest, join those and go on from the rest of the chain. Of equally near
// clusters the one before in the chain counts as nearest, else the first in
// slot order; that keeps the chain from turning in a circle. A cluster lives
// in a slot, one of its points: the union takes the higher slot of the two.
std::vector<Join> chain_joins(Condensed& matrix, Linkage method) {
    const long n = matrix.n;
    std::vector<long> size(n, 1), chain;
    chain.reserve(n);
    std::vector<Join> joins;
    joins.reserve(n - 1);
    for (long k = 0; k + 1 < n; ++k) {
        if (chain.empty()) {
            long first = 0;
            while (size[first] == 0)
                ++first;
            chain.push_back(first);
        }
        long x = 0, y = 0;
        double least = INFINITY;
        for (;;) {
            x = chain.back();
            y = -1;
            if (chain.size() > 1) {
                y = chain[chain.size() - 2];
                least = matrix.at(x, y);
            }
            for (long i = 0; i < n; ++i) {
                if (size[i] == 0 || i == x) continue;
                const double d = matrix.at(x, i);
                if (y < 0 || d < least) {
                    y = i;
                    least = d;
                }
            }
            if (chain.size() > 1 && y == chain[chain.size() - 2]) break;
            chain.push_back(y);
        }
        chain.resize(chain.size() - 2);
        if (x > y) std::swap(x, y);
        joins.push_back({x, y, least});
        for (long i = 0; i < n; ++i) {
            if (size[i] == 0 || i == x || i == y) continue;
            matrix.at(i, y) = joined_distance(method, matrix.at(i, x), matrix.at(i, y), least,
                                              size[x], size[y], size[i]);
        }
        size[y] += size[x];
        size[x] = 0;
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

const char* linkage_keyword(Linkage method) {
    switch (method) {
        case Linkage::average:
            return "average";
        case Linkage::complete:
            return "complete";
        case Linkage::single:
            return "single";
        case Linkage::ward:
            break;
    }
    return "ward";
}

double linkage_bytes(long points) {
    const auto n = static_cast<double>(points);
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
    const double needed = linkage_bytes(points);
    // Past what a size_t counts, the matrix cannot even be asked for.
    const double largest = static_cast<double>(SIZE_MAX) / 2;
    if ((available != 0 && needed > available) || needed > largest) {
        if (available == 0) available = static_cast<unsigned long>(largest);
        const double megabyte = 1024.0 * 1024.0;
        fatal(
            "Te veel woorden om te clusteren: %li woorden vragen %.0f MB voor hun onderlinge "
            "afstanden, er is %.0f MB vrij",
            points, needed / megabyte, static_cast<double>(available) / megabyte);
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
            const extended squared =
                squared_distance(points[i].data(), points[j].data(), points[i].size());
            matrix.at(i, j) = method == Linkage::ward ? to_double(squared)
                                                      : euclidean_distance(squared);
        }
    }
    std::vector<Join> joins =
        method == Linkage::single ? spanning_tree_joins(matrix) : chain_joins(matrix, method);
    matrix.cells = {};

    // The joins by height, those of one height in the order they were found:
    // then none comes before one it builds on, whose height is at most its
    // own.
    std::stable_sort(joins.begin(), joins.end(),
                     [](const Join& x, const Join& y) { return x.height < y.height; });
    // Number the clusters as scipy does. Each set of joined points has as
    // root its lowest point, whose cluster number is cluster[root].
    std::vector<long> root(n), cluster(n), size(n, 1);
    std::iota(root.begin(), root.end(), 0L);
    std::iota(cluster.begin(), cluster.end(), 0L);
    const auto find_root = [&root](long point) {
        while (root[point] != point)
            point = root[point] = root[root[point]];
        return point;
    };
    for (const Join& j : joins) {
        const long a = find_root(j.a), b = find_root(j.b);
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
