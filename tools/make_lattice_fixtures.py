#!/usr/bin/env python3
"""Writes the lattice and strain fixtures of tests/peaks (run by hand, output committed).

Inputs: fixed lattices, a fixed displacement gradient and fixed random seeds. Independent
sources: numpy.linalg.eigh (principal strains of the symmetric part of the gradient),
scipy.spatial.cKDTree (the nearest peak of every pixel, two nearest to leave ties out),
numpy.linalg.lstsq (the cubic distortion model's coefficients from its own points),
scipy.linalg.lu_factor / lu_solve (a dense solve), numpy (Gaussian spot patterns).

Needs python3-numpy, python3-scipy. Writes tests/data/peaks/lattice_*.txt (one record per line)
and lattice_*.raw (little-endian float32, row major).
"""
import math
import os

import numpy as np
from scipy import linalg, spatial

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "data", "peaks")

# The gradient: strain exx 0.01, exy 0.005, eyy -0.004 and a rotation of 0.02 rad.
EPS = np.array([[0.01, 0.005], [0.005, -0.004]])
OMEGA = np.array([[0.0, -0.02], [0.02, 0.0]])
GRAD = EPS + OMEGA


def strain_fixture():
    c, s = math.cos(math.radians(30)), math.sin(math.radians(30))
    lattices = {
        "square": ((128.0, 128.0), (20.0, 0.0), (0.0, 20.0)),
        "hexagonal": ((128.0, 128.0), (20.0, 0.0), (-10.0, 10.0 * math.sqrt(3.0))),
        "rotated": ((128.0, 128.0), (20.0 * c, 20.0 * s), (-20.0 * s, 20.0 * c)),
    }
    sym = 0.5 * (GRAD + GRAD.T)
    w, v = np.linalg.eigh(sym)  # ascending
    e1, e2 = w[1], w[0]
    theta1 = math.atan2(v[1, 1], v[0, 1])
    rotation = 0.5 * math.atan2(2 * sym[0, 1], sym[0, 0] - sym[1, 1])
    lines = ["# lattice name ox oy ux uy vx vy; expect exx exy eyx eyy e1 e2 theta1(axis of e1) rotation; peak x y"]
    for name, (o, u, vv) in lattices.items():
        lines.append("lattice %s %.9g %.9g %.9g %.9g %.9g %.9g" % (name, o[0], o[1], u[0], u[1], vv[0], vv[1]))
        lines.append("expect %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g" % (
            GRAD[0, 0], GRAD[0, 1], GRAD[1, 0], GRAD[1, 1], e1, e2, theta1, rotation))
        for m in range(-4, 5):
            for n in range(-4, 5):
                r = np.array([n * u[0] + m * vv[0], n * u[1] + m * vv[1]])
                p = np.array(o) + r + GRAD @ r
                lines.append("peak %.9g %.9g" % (p[0], p[1]))
        lines.append("end")
    with open(os.path.join(OUT, "lattice_strain.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def zone_fixture():
    rng = np.random.default_rng(48)
    W, H = 48, 40
    sites = rng.uniform([0, 0], [W, H], size=(14, 2))
    # Two sites on whole pixels make exact ties on the line between them.
    sites[0] = (10, 10)
    sites[1] = (20, 10)
    tree = spatial.cKDTree(sites)
    lines = ["# size W H; site x y (in order); row of labels, -1 where the two nearest are equally near"]
    lines.append("size %d %d" % (W, H))
    for s in sites:
        lines.append("site %.9g %.9g" % (s[0], s[1]))
    ys, xs = np.mgrid[0:H, 0:W]
    d, k = tree.query(np.stack([xs.ravel(), ys.ravel()], axis=1).astype(float), k=2)
    labels = np.where(np.abs(d[:, 0] - d[:, 1]) < 1e-6, -1, k[:, 0]).reshape(H, W)
    for row in labels:
        lines.append("row " + " ".join(str(int(t)) for t in row))
    with open(os.path.join(OUT, "lattice_zones.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def terms(h, k):
    return [1, h, k, h * h, k * k, h * k, h ** 3, h * h * k, h * k * k, k ** 3, h ** 4, k ** 4, h * h * k * k]


def distortion_fixture():
    # A cubic model: linear lattice (100, 90) + h (12, 1) + k (-2, 15) with small higher terms.
    cx = np.array([100, 12, -2, 0.05, -0.03, 0.02, 0.004, -0.002, 0.003, 0.001, 1e-4, -2e-4, 1e-4])
    cy = np.array([90, 1, 15, -0.02, 0.04, 0.03, -0.003, 0.002, 0.001, -0.004, -1e-4, 2e-4, 1e-4])
    hk = [(h, k) for h in range(-4, 5) for k in range(-4, 5)]
    A = np.array([terms(h, k) for h, k in hk], dtype=float)
    x, y = A @ cx, A @ cy
    # The coefficients back from the points by an independent least-squares solve.
    fx = np.linalg.lstsq(A, x, rcond=None)[0]
    fy = np.linalg.lstsq(A, y, rcond=None)[0]
    qA = A[:, :6]
    qx, qy = qA @ cx[:6], qA @ cy[:6]
    lines = ["# cubic cx(13) cy(13); cpoint x y; quad cx(6) cy(6); qpoint x y"]
    lines.append("cubic " + " ".join("%.9g" % t for t in np.concatenate([fx, fy])))
    for px, py in zip(x, y):
        lines.append("cpoint %.9g %.9g" % (px, py))
    lines.append("quad " + " ".join("%.9g" % t for t in np.concatenate([cx[:6], cy[:6]])))
    for px, py in zip(qx, qy):
        lines.append("qpoint %.9g %.9g" % (px, py))
    # A dense system and its solution by LU.
    rng = np.random.default_rng(7)
    M = rng.uniform(-3, 3, size=(6, 6))
    M[0, 0] = 0  # the first pivot must come from another row
    b = rng.uniform(-5, 5, size=6)
    sol = linalg.lu_solve(linalg.lu_factor(M), b)
    lines.append("lu " + " ".join("%.9g" % t for t in np.concatenate([M.ravel(), b, sol])))
    with open(os.path.join(OUT, "lattice_distortion.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def spot_fixture():
    # Gaussian spots at the points of a lattice on 128 x 128; the same lattice bent (each point
    # moved by 0.15 n^2 along y) on a second image, for the walk.
    W = H = 128
    o, u, v = (64.0, 64.0), (12.0, 1.0), (-2.0, 11.0)
    ys, xs = np.mgrid[0:H, 0:W].astype(float)
    for name, bend in (("lattice_spots", 0.0), ("lattice_bent", 0.15)):
        img = np.full((H, W), 2.0)
        for n in range(-12, 13):
            for m in range(-12, 13):
                px = o[0] + n * u[0] + m * v[0]
                py = o[1] + n * u[1] + m * v[1] + bend * n * n
                img += 100 * np.exp(-((xs - px) ** 2 + (ys - py) ** 2) / (2 * 1.2 ** 2))
        img.astype("<f4").tofile(os.path.join(OUT, name + ".raw"))
    # The points strictly inside the resolution circle of radius min(aperture 50, origin's
    # distances to the edges, W/2, H/2) and inside the image, as (n, m).
    R = min(50.0, o[0], W - o[0], o[1], H - o[1], W // 2, H // 2)
    inside = []
    for n in range(-12, 13):
        for m in range(-12, 13):
            px = o[0] + n * u[0] + m * v[0]
            py = o[1] + n * u[1] + m * v[1]
            if 0 <= px <= W and 0 <= py <= H and (px - o[0]) ** 2 + (py - o[1]) ** 2 < R * R:
                inside.append((n, m))
    with open(os.path.join(OUT, "lattice_spots.txt"), "w") as f:
        f.write("# size, lattice ox oy ux uy vx vy, aperture, the (n, m) strictly inside the circle\n")
        f.write("size %d %d\nlattice %g %g %g %g %g %g\naperture 50\n" % (W, H, o[0], o[1], u[0], u[1], v[0], v[1]))
        for n, m in inside:
            f.write("point %d %d\n" % (n, m))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    strain_fixture()
    zone_fixture()
    distortion_fixture()
    spot_fixture()
