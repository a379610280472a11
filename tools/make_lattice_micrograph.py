#!/usr/bin/python3
"""Writes tests/data/imagewindow/lattice_micrograph.tif with python3-numpy and python3-tifffile.

A 128 x 128 16-bit micrograph of a lattice as a microscope records it: Gaussian columns
(sigma 1.2 px) on a lattice of 7.3 px and 6.1 px turned by 12 degrees, about 1000 counts with
30 % contrast on a background that rises by 10 % from left to right, and Poisson counting
noise from a fixed seed. The lattice does not fit the frame, so its transform has the streaks
through the zero frequency a real image has. The FFT display tests read it.

Run from the repository's top with the system Python: /usr/bin/python3 tools/make_lattice_micrograph.py
"""
import os

import numpy as np
import tifffile

N = 128
OUT = "tests/data/imagewindow/lattice_micrograph.tif"

rng = np.random.default_rng(5)
y, x = np.mgrid[0:N, 0:N].astype(float)
turn = np.radians(12)
a1 = np.array([np.cos(turn), np.sin(turn)]) * 7.3
a2 = np.array([-np.sin(turn), np.cos(turn)]) * 6.1
columns = np.zeros((N, N))
for i in range(-40, 40):
    for j in range(-40, 40):
        p = i * a1 + j * a2 + np.array([3.3, 1.7])
        if -5 < p[0] < N + 5 and -5 < p[1] < N + 5:
            columns += np.exp(-((x - p[0]) ** 2 + (y - p[1]) ** 2) / (2 * 1.2 ** 2))
counts = 1000 * (0.8 + 0.3 * columns / columns.max()) * (1 + 0.1 * x / N)
image = rng.poisson(counts).astype(np.uint16)
os.makedirs(os.path.dirname(OUT), exist_ok=True)
tifffile.imwrite(OUT, image, byteorder="<")
