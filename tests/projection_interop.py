#!/usr/bin/env python3
"""The projection job against numpy: principal components against
numpy.linalg.svd of the centred vectors, classical scaling against a plain
computation from its definition (numpy.linalg.eigh of -1/2 J D^2 J), earlier
snapshots against the last snapshot's axes, and the Procrustes turn of a
second run against the orthogonal Procrustes solution U V^T of the SVD of
A^T B, with its residual.

    tests/projection_interop.py ANALYSE_BINARY

Exits 77 (skipped) when numpy is missing.
"""
import os
import random
import subprocess
import sys
import tempfile

try:
    import numpy
except ImportError:
    print("skipped: numpy is not installed (apt-get install python3-numpy)")
    sys.exit(77)

analyse = os.path.abspath(sys.argv[1])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def write_vectors(path, names, points):
    """A vectors file as symprop writes it ("%16f" values); returns the
    values as the analyser reads them (float32)."""
    with open(path, "w") as f:
        f.write("%d\n" % points.shape[1])
        f.write("!NILL\n" + "".join("%16f\n" % 0.05 for _ in range(points.shape[1])))
        f.write("!ANY\n" + "".join("%16f\n" % 0.5 for _ in range(points.shape[1])))
        for name, point in zip(names, points):
            f.write(name + "\n" + "".join("%16f\n" % v for v in point))
    return numpy.array([[float(numpy.float32("%16f" % v)) for v in p] for p in points])


def read_table(path):
    with open(path) as f:
        rows = [line.rstrip("\n").split("\t") for line in f]
    return rows[0], rows[1:]


def run(arguments, cwd):
    done = subprocess.run([analyse] + arguments, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stderr)
        sys.exit(1)


def coordinates(rows, header, epoch=None, run_name=None):
    x, y = header.index("x"), header.index("y")
    keep = []
    for row in rows:
        if epoch is not None and row[header.index("epoch")] != str(epoch):
            continue
        if run_name is not None and row[header.index("run")] != run_name:
            continue
        keep.append([float(row[x]), float(row[y])])
    return numpy.array(keep)


def signed_like_the_analyser(places):
    """Each column turned so that its first entry above 1e-6 of its largest
    is positive, the analyser's rule."""
    places = places.copy()
    for k in range(places.shape[1]):
        column = places[:, k]
        largest = numpy.abs(column).max()
        first = next(c for c in column if abs(c) > 1e-6 * largest)
        if first < 0:
            places[:, k] = -column
    return places


def close(a, b, scale):
    # The tables hold the doubles computed: agreement far beyond a float.
    return a.shape == b.shape and numpy.abs(a - b).max() <= 1e-9 * max(scale, 1e-3)


def principal_components(points):
    mean = points.mean(axis=0)
    u, s, vt = numpy.linalg.svd(points - mean, full_matrices=False)
    places = (points - mean) @ vt[:2].T
    signs = numpy.sign(signed_like_the_analyser(places)[0] / places[0])
    return places * signs, mean, vt[:2] * signs[:, None], s**2 / (s**2).sum()


def classical_scaling(points):
    n = len(points)
    squares = ((points[:, None, :] - points[None, :, :]) ** 2).sum(axis=2)
    centring = numpy.eye(n) - numpy.ones((n, n)) / n
    b = -0.5 * centring @ squares @ centring
    values, vectors = numpy.linalg.eigh(b)
    top = numpy.argsort(values)[::-1][:2]
    return signed_like_the_analyser(vectors[:, top] * numpy.sqrt(values[top]))


generator = random.Random(20)
with tempfile.TemporaryDirectory() as work:
    # Many words in few dimensions, few in many (the analyser's Gram route),
    # and more than its Jacobi limit (orthogonal iteration for the scaling).
    for n, d in [(40, 6), (8, 30), (260, 5)]:
        names = ["w%d" % i for i in range(n)]
        stretch = numpy.array([1.0 + 0.4 * c for c in range(d)])
        raw = numpy.array([[0.5 + generator.uniform(-0.3, 0.3) / stretch[c] for c in range(d)]
                           for _ in range(n)])
        points = write_vectors(os.path.join(work, "r.vec"), names, raw)
        for method in ("pca", "mds"):
            run(["-j", "-Y", method, "-l", "r.vec", "-o", method, "-f"], work)
        places, _, _, shares = principal_components(points)
        scale = numpy.abs(places).max()
        header, rows = read_table(os.path.join(work, "pca-projectie.tsv"))
        check([r[0] for r in rows] == names, "pca word order %d x %d" % (n, d))
        check(close(coordinates(rows, header), places, scale), "pca against svd %d x %d" % (n, d))
        header, rows = read_table(os.path.join(work, "pca-assen.tsv"))
        check(abs(float(rows[0][header.index("share_x")]) - shares[0]) < 1e-12
              and abs(float(rows[0][header.index("share_y")]) - shares[1]) < 1e-12,
              "pca shares %d x %d" % (n, d))
        header, rows = read_table(os.path.join(work, "mds-projectie.tsv"))
        check(close(coordinates(rows, header), classical_scaling(points), scale),
              "mds against eigh %d x %d" % (n, d))

    # Snapshots: the earlier one on the last one's axes; a second run turned
    # onto the first.
    n, d = 30, 4
    names = ["w%d" % i for i in range(n)]
    last = {}
    for number, name in [(1, "rolle000"), (2, "rolle001")]:
        os.mkdir(os.path.join(work, name))
        early = write_vectors(os.path.join(work, name, "00000000.vec"), names,
                              numpy.array([[0.5 + generator.uniform(-0.05, 0.05) for _ in range(d)]
                                           for _ in range(n)]))
        late = write_vectors(os.path.join(work, name, "00000500.vec"), names,
                             numpy.array([[0.5 + generator.uniform(-0.4, 0.4) / (1 + c)
                                           for c in range(d)] for _ in range(n)]))
        last[number] = (early, late)
    for method in ("pca", "mds"):
        run(["-j", "-Y", method, "-u", "rolle000", "-u", "rolle001", "-o", "p" + method, "-f"], work)
        header, rows = read_table(os.path.join(work, "p%s-projectie.tsv" % method))
        early, late = last[1]
        places, mean, axes, _ = principal_components(late)
        scale = numpy.abs(places).max()
        check(close(coordinates(rows, header, 500, "rolle000"), places, scale), method + " last snapshot")
        check(close(coordinates(rows, header, 0, "rolle000"), (early - mean) @ axes.T, scale),
              method + " earlier snapshot on the last one's axes")
        # The second run: its own fit, then the orthogonal Procrustes solution.
        early2, late2 = last[2]
        places2, mean2, axes2, _ = principal_components(late2)
        a = places2 - places2.mean(axis=0)
        b = places - places.mean(axis=0)
        u, _, vt = numpy.linalg.svd(a.T @ b)
        turn = u @ vt
        turned = a @ turn + places.mean(axis=0)
        residual = ((turned - places) ** 2).sum()
        check(close(coordinates(rows, header, 500, "rolle001"), turned, scale), method + " procrustes")
        earlier2 = ((early2 - mean2) @ axes2.T - places2.mean(axis=0)) @ turn + places.mean(axis=0)
        check(close(coordinates(rows, header, 0, "rolle001"), earlier2, scale),
              method + " procrustes on the earlier snapshot")
        header, rows = read_table(os.path.join(work, "p%s-assen.tsv" % method))
        got = float(rows[1][header.index("procrustes_residual")])
        check(abs(got - residual) <= 1e-9 * residual, method + " procrustes residual")

if failures:
    sys.exit(1)
print("the projections agree with numpy")
