#!/usr/bin/python3
"""Reference values of the script built-ins, computed with numpy and scipy.

Writes tests/data/script/builtin_cases.txt. Each line holds a script expression, a tab, the kind
of its value (n number, c complex number, i image, v volume), a tab, the width, height and depth,
a tab, and the values (real and imaginary part of every element, x fastest, then y, then z),
written with 9 significant digits (enough to give back the same single-precision float); "nan"
marks a value outside a function's domain.

Statements that must run before an expression precede it, each followed by " | ". The
expressions read these fixtures, which the test makes in the script the same way:
  a = exprsize(3, 2, icol - 1.5*irow + 0.25)         real 3 x 2 image, a[x, y] = x - 1.5 y + 0.25
  b = exprsize(3, 2, 0.5*icol + irow + 0.5)          real 3 x 2 image, positive
  c = complex(a, b)                                   complex 3 x 2 image
  v = exprsize3(2, 2, 2, icol + 2*irow + 4*iplane - 3.5)   real 2 x 2 x 2 volume

Independent sources: numpy's element-wise functions (complex ones as np.emath and numpy's
principal branches), numpy.fft, numpy.histogram and numpy's statistics (ddof 0), scipy.special
(erf, gamma, gammaln, jv, yv, spherical_jn, spherical_yn), scipy.ndimage (center_of_mass,
correlate, shift with mode 'grid-wrap'), scipy.signal.resample.

Usage: /usr/bin/python3 tools/make_builtin_cases.py   (needs python3-numpy and python3-scipy)
"""
import math
import os

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
F = np.float32

ys, xs = np.mgrid[0:2, 0:3].astype(np.float64)
A = (xs - 1.5 * ys + 0.25).astype(F)
B = (0.5 * xs + ys + 0.5).astype(F)
C = A.astype(np.complex128) + 1j * B.astype(np.complex128)
zs, ys3, xs3 = np.mgrid[0:2, 0:2, 0:2].astype(np.float64)
V = (xs3 + 2 * ys3 + 4 * zs - 3.5).astype(F)

lines = []


def text(x):
    x = float(x)
    if math.isnan(x):
        return "nan"
    return f"{x:.9g}"


def add(expression, value):
    value = np.asarray(value)
    if value.ndim == 0:
        if np.iscomplexobj(value):
            kind, shape, flat = "c", (1, 1, 1), [value]
        else:
            kind, shape, flat = "n", (1, 1, 1), [value]
    elif value.ndim == 2:
        kind, shape, flat = "i", (value.shape[1], value.shape[0], 1), value.ravel()
    else:
        kind, shape, flat = "v", (value.shape[2], value.shape[1], value.shape[0]), value.ravel()
    parts = []
    for z in flat:
        z = complex(z)
        parts += [text(z.real), text(z.imag)]
    lines.append(f"{expression}\t{kind}\t{shape[0]} {shape[1]} {shape[2]}\t{' '.join(parts)}")


def real(f, x):
    with np.errstate(all="ignore"):
        return f(np.asarray(x, dtype=np.float64)).astype(F)


def cplx(f, z):
    with np.errstate(all="ignore"):
        return f(np.asarray(z, dtype=np.complex128)).astype(np.complex64)


# ---- Element-wise functions -----------------------------------------------------------------
unary = {
    "log10": np.log10, "log2": np.log2, "log": np.log, "log1": lambda x: np.log(x + 1),
    "exp": np.exp, "exp1": lambda x: np.exp(x) - 1, "pow2": lambda x: np.power(2.0, x),
    "exp10": lambda x: np.power(10.0, x), "sqrt": np.sqrt, "sq": np.square, "square": np.square,
}
for name, f in unary.items():
    add(f"{name}(0.5)", real(f, 0.5))
    add(f"{name}(a)", real(f, A))
    add(f"{name}(v)", real(f, V))
    add(f"{name}(complex(-4, 3))", cplx(f, -4 + 3j))
    add(f"{name}(c)", cplx(f, C))
# Shifts by 1 act on real parts only.
add("log1(complex(0, 0))", cplx(np.log, 1 + 0j))
add("exp1(complex(0, 0))", np.complex64(0))
add("log10(complex(0, 1))", cplx(np.log10, 1j))
add("abs(-3)", F(3))
add("abs(a)", np.abs(A))
add("abs(v)", np.abs(V))
add("abs(c)", (np.abs(C.real) + 1j * np.abs(C.imag)).astype(np.complex64))
add("pow(a, 0.5)", real(lambda x: np.power(x, 0.5), A))
add("pow(b, 2.5)", real(lambda x: np.power(x, 2.5), B))
add("pow(complex(-4, 3), 2.5)", cplx(lambda z: np.power(z, 2.5), -4 + 3j))
add("pow(c, 0.5)", cplx(np.sqrt, C))
trig = ["sin", "cos", "tan", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "arcsinh", "arccosh", "arctanh"]
for f in trig:
    name = f.replace("arc", "a")
    add(f"{name}(0.5)", real(getattr(np, f), 0.5))
    add(f"{name}(a)", real(getattr(np, f), A))
    add(f"{name}(v)", real(getattr(np, f), V))
add("atan2(1, 0)", F(math.pi / 2))
add("atan2(0, -1)", F(math.pi))
add("atan2(0, 0)", F(0))
add("atan2(b, a)", np.arctan2(B, A).astype(F))
add("atan2(a, 2)", np.arctan2(A, 2).astype(F))
add("atan2(2, a)", np.arctan2(2, A).astype(F))
add("atan2(c)", np.arctan2(C.imag, C.real).astype(F))

# ---- Complex parts and views ------------------------------------------------------------------
add("real(c)", C.real.astype(F))
add("imaginary(c)", C.imag.astype(F))
add("imaginary(a)", np.zeros_like(A))
add("imaginary(3)", F(0))
add("amplitude(c)", np.abs(C).astype(F))
add("modulus(complex(3, 4))", F(5))
add("amplitude(-3)", F(3))
add("amplitude(a)", np.abs(A))
add("intensity(c)", (np.abs(C) ** 2).astype(F))
add("intensity(3)", F(9))
add("phase(c)", np.angle(C).astype(F))
add("phase(a)", np.angle(A.astype(np.complex128)).astype(F))
add("phase(-1)", F(math.pi))
add("phase(complex(-1, 0))", F(math.pi))
add("norm(complex(3, 4))", F(25))
add("norm(c)", (np.abs(C) ** 2).astype(F))
add("cis(a)", np.exp(1j * A.astype(np.float64)).astype(np.complex64))
add("cexp(0)", np.complex64(1))
add("complex(2, 3)", np.complex64(2 + 3j))
add("complex(a, 0)", A.astype(np.complex64))
add("complex(1, b)", (1 + 1j * B.astype(np.float64)).astype(np.complex64))
add("conjugate(c)", np.conj(C).astype(np.complex64))
add("conjugate(complex(1, 2))", np.complex64(1 - 2j))
add("complexmodulussq(c)", (np.abs(C) ** 2).astype(np.complex64))
add("complexmodulussq(complex(3, 4))", np.complex64(25))
add("polar(complex(0, 2))", np.complex64(2 + 1j * math.pi / 2))
add("rect(complex(2, 1.5707963))", np.complex64(2 * np.exp(1j * 1.5707963)))
add("logpolar(complex(1, 0))", np.complex64(0))
add("logrect(complex(0, 0))", np.complex64(1))

# ---- Rounding and bounds ------------------------------------------------------------------------
add("round(2.5)", F(3))
add("round(-2.5)", F(-3))
add("near(-2.4)", F(-2))
add("trunc(-2.7)", F(-2))
add("int(2.7)", F(2))
add("round(a)", np.where(A >= 0, np.floor(A + 0.5), np.ceil(A - 0.5)).astype(F))
add("trunc(a)", np.trunc(A))
add("factorial(5)", F(120))
add("factorial(4.6)", F(120))
add("factorial(0)", F(1))
add("factorial(12)", F(math.factorial(12)))
add("factorial(b)", np.array([[math.factorial(int(math.floor(x + 0.5))) for x in row] for row in B], dtype=F))
add("ceiling(a, 1)", np.minimum(A, 1))
add("floor(a, 0)", np.maximum(A, 0))
add("clip(a, 0, 1)", np.clip(A, 0, 1))
add("clip(a, 5, 1)", np.full_like(A, 5))
add("clip(v, -1, 1)", np.clip(V, -1, 1))
add("distance(3, 4)", F(5))
add("sgn(2)", F(1))
add("sgn(0)", F(1))
add("sgn(-0.5)", F(-1))

# ---- Statistics (population moments, ddof 0) -----------------------------------------------------
add("min(a)", A.min())
add("max(a)", A.max())
add("min(3, 5)", F(3))
add("max(3, 5, 4)", F(5))
add("min(a, b)", np.minimum(A, B))
add("max(a, b)", np.maximum(A, B))
add("min(c)", np.complex64(C.real.min() + 1j * C.imag.min()))
add("minimum(4, 1, 7)", F(1))
add("maximum(4, 1, 7, -2)", F(7))
add("median(3, 1, 2, 10)", F(2.5))
add("median(a)", np.median(A).astype(F))
add("mean(a)", A.astype(np.float64).mean())
add("mean(c)", np.complex64(C.mean()))
add("sum(a)", A.astype(np.float64).sum())
add("sum(c)", np.complex64(C.sum()))
add("sigma(a)", A.astype(np.float64).std())
add("stdv(b)", B.astype(np.float64).std())
add("sigma(c)", np.complex64(C.real.std() + 1j * C.imag.std()))
add("variance(a)", A.astype(np.float64).var())
add("vectorlength(a)", np.sqrt((A.astype(np.float64) ** 2).sum()))
add("vectorlength(c)", np.sqrt((np.abs(C) ** 2).sum()))
add("rms(a)", np.sqrt((A.astype(np.float64) ** 2).mean()))
add("rms(c)", np.complex64(np.sqrt((C.real ** 2).mean()) + 1j * np.sqrt((C.imag ** 2).mean())))
add("dotproduct(a, b)", (A.astype(np.float64) * B).sum())
add("xcf(a, b, 1)", ((A - A.mean()).astype(np.float64) * (B - B.mean())).sum())
add("chisquare(a, a)", F(0))
add("chisquare(a, 2*a + 1)", F(0))


def chisquare(a, b, err=None):
    s = b.std() / a.std()
    r = b - s * a - (b.mean() - a.mean() * s)
    r = r / (np.where(err > 0.01, err, 1) if err is not None else 0.1 * b.std())
    return (r ** 2).mean()


A64, B64 = A.astype(np.float64), B.astype(np.float64)
add("chisquare(a, b*b)", chisquare(A64, B64 * B64))
add("chisquare(a, b*b, b)", chisquare(A64, B64 * B64, B64))

# ---- Fourier transforms and correlation (numpy.fft: forward unscaled, exp(-2 pi i ...)) --------
FA = np.fft.fft2(A.astype(np.float64))
add("fft(a)", FA.astype(np.complex64))
add("fft(c)", np.fft.fft2(C).astype(np.complex64))
add("ifft(fft(a))", A)
add("ifft(fft(c))", C.astype(np.complex64))
add("ifft(c)", np.fft.ifft2(C).astype(np.complex64))
add("ps(a)", np.fft.fftshift(np.abs(FA) ** 2).astype(F))
add("powerspectrum(b)", np.fft.fftshift(np.abs(np.fft.fft2(B.astype(np.float64))) ** 2).astype(F))


def correlation(a, b):
    """c(m) = sum_n a(n) b(n + m) / (|a| |b|), zero shift at (W/2, H/2), rows mirrored."""
    h, w = a.shape
    c = np.real(np.fft.ifft2(np.conj(np.fft.fft2(a)) * np.fft.fft2(b))) / np.sqrt((a ** 2).sum() * (b ** 2).sum())
    out = np.zeros_like(c)
    for my in range(h):
        for mx in range(w):
            out[(h // 2 - my) % h, (mx + w // 2) % w] = c[my, mx]
    return out.astype(F)


add("cc(a, b)", correlation(A64, B64))
add("crosscorrelation(b, a)", correlation(B64, A64))

# ---- Special functions (scipy.special) -----------------------------------------------------------
from scipy import special

for x in [0.5, 1, 5, 10]:
    add(f"erf({x})", F(special.erf(x)))
    add(f"erfc({x})", F(special.erfc(x)))
    add(f"gamma({x})", F(special.gamma(x)))
    add(f"loggamma({x})", F(special.gammaln(x)))
    add(f"besselj0({x})", F(special.jv(0, x)))
    add(f"besselj1({x})", F(special.jv(1, x)))
    add(f"bessely0({x})", F(special.yv(0, x)))
    add(f"bessely1({x})", F(special.yv(1, x)))
    for n in range(4):
        add(f"besselj({n}, {x})", F(special.jv(n, x)))
        add(f"besselyn({n}.7, {x})", F(special.yv(n, x)))
        add(f"sphericalbesselj({n}, {x})", F(special.spherical_jn(n, x)))
        add(f"sphericalbessely({n}, {x})", F(special.spherical_yn(n, x)))
add("sphericalbesselj(0, 0)", F(1))
add("sphericalbesselj(4, 1)", F(0))
add("pi()", F(math.pi))
w = 5
g = np.array([[math.exp(-((c - 2) ** 2 + (k - 2) ** 2)) if (c - 2) ** 2 + (k - 2) ** 2 <= 25 else 0 for c in range(5)] for k in range(5)], dtype=F)
add("gaussian(5, 5, 1)", g)
add("lorentzian(4, 3, 1.5)", np.array([[1 / ((((c - 2) ** 2 + (k - 1) ** 2) / 2.25 + 1) ** 1.5) for c in range(4)] for k in range(3)], dtype=F))

# ---- Geometric transforms -------------------------------------------------------------------------
from scipy import ndimage

add("image t = a | rotateright(t) | t", np.rot90(A, -1))
add("image t = a | rotateleft(t) | t", np.rot90(A, 1))
add("image t = a | rotate(t, 90) | t", np.rot90(A, 1))
add("image t = a | rotate(t, -90) | t", np.rot90(A, -1))
add("image t = a | rotate(t, 180) | t", A[::-1, ::-1])
add("image t = createimage(1, 1) | rotate(a, 90, t) | t", np.rot90(A, 1))
add("image t = a | fliphorizontal(t) | t", A[:, ::-1])
add("image t = a | flipvertical(t) | t", A[::-1, :])
add("repeat(a, 2, 3)", np.tile(A, (3, 2)))
add("binimage(repeat(a, 2, 2), 2)", np.tile(A, (2, 2)).reshape(2, 2, 3, 2).sum(axis=(1, 3)).astype(F))
add("shift(a, 1, 0)", np.roll(A, -1, axis=1))
add("shiftorigin(a, 0, 1)", np.roll(A, -1, axis=0))
add("shift(a, 0.5, 0)", ndimage.shift(A.astype(np.float64), (0, -0.5), order=1, mode="grid-wrap").astype(F))
add("image t = a | shiftorigin(t) | t", np.roll(np.roll(A, -1, axis=1), -1, axis=0))
add("invert(a)", -A)
add("negate(a)", -A)
add("extract(repeat(a, 3, 3), 4.5, 3, 3, 2)", np.tile(A, (3, 3))[2:4, 3:6])

# ---- Filters and masks on a 6 x 4 tiling of a (kernels by ndimage.correlate, periodic) -----------
T = np.tile(A64, (2, 2))
H4, W6 = T.shape
laplace = -np.ones((3, 3)); laplace[1, 1] = 8
sharp = -np.ones((3, 3)); sharp[1, 1] = 9
gx = np.array([[-1, 0, 1], [-2, 0, 2], [-1, 0, 1]], dtype=np.float64)
add("image t = repeat(a, 2, 2) | laplacian(t) | t", ndimage.correlate(T, laplace, mode="wrap").astype(F))
add("image t = repeat(a, 2, 2) | sharpen(t) | t", ndimage.correlate(T, sharp, mode="wrap").astype(F))
add("image t = repeat(a, 2, 2) | sobel(t) | t",
    np.hypot(ndimage.correlate(T, gx, mode="wrap"), ndimage.correlate(T, gx.T, mode="wrap")).astype(F))
yy, xx = np.mgrid[0:H4, 0:W6].astype(np.float64)
add("image t = repeat(a, 2, 2) | applyhanningmask(t) | t",
    (T * 0.25 * (1 - np.cos(2 * np.pi * xx / W6)) * (1 - np.cos(2 * np.pi * yy / H4))).astype(F))
add("image t = repeat(a, 2, 2) | applycosinemask(t) | t",
    (T * np.sin(np.pi * yy / (H4 - 1)) * np.sin(np.pi * xx / (W6 - 1))).astype(F))
# Fourier filters: an uncalibrated cut-off c is the fraction 0.5 c of the frequency in 1/pixel.
qy, qx = np.meshgrid(np.fft.fftfreq(H4), np.fft.fftfreq(W6), indexing="ij")
q2 = qx ** 2 + qy ** 2
FT = np.fft.fft2(T)
add("gaussianlowpassfilter(repeat(a, 2, 2), 0.5)", np.real(np.fft.ifft2(FT * np.exp(-q2 / 0.25 ** 2))).astype(F))
add("gaussianhighpassfilter(repeat(a, 2, 2), 0.5)", np.real(np.fft.ifft2(FT * (1 - np.exp(-q2 / 0.25 ** 2)))).astype(F))
add("lowpass(repeat(a, 2, 2), 0.6)", np.real(np.fft.ifft2(FT * (q2 <= 0.3 ** 2))).astype(F))
add("highpass(repeat(a, 2, 2), 0.6)", np.real(np.fft.ifft2(FT * (q2 >= 0.3 ** 2))).astype(F))
P = np.tile(B64, (2, 2))
add("convolve(repeat(a, 2, 2), repeat(b, 2, 2), 0)", np.real(np.fft.ifft2(FT * np.fft.fft2(P))).astype(F))
add("convolve(repeat(a, 2, 2), repeat(b, 2, 2))",
    np.real(np.fft.ifft2(FT * np.fft.fft2(np.roll(P, (-(H4 // 2), -(W6 // 2)), axis=(0, 1))))).astype(F))

# ---- Histograms (numpy.histogram on edges lo + i w), projections, radial profiles (np.bincount) --
def histogram(values, n, lo=None, hi=None):
    values = np.asarray(values, dtype=F).ravel()
    lo = values.min() if lo is None else F(lo)
    hi = values.max() if hi is None else F(hi)
    w = F((hi - lo) / F(n - 1))
    edges = lo + np.arange(n + 2, dtype=F) * w
    inside = values[(values >= lo) & (values <= hi)]
    counts, _ = np.histogram(inside, edges)
    centres = lo + (np.arange(n + 1, dtype=F) + F(0.5)) * w
    return (centres + 1j * counts).astype(np.complex64).reshape(1, -1)


R10 = np.arange(10, dtype=F).reshape(2, 5)
add("histogramdata(exprsize(5, 2, icol + 5*irow), 10)", histogram(R10, 10))
add("histogramdata(a, 4)", histogram(A, 4))
add("histogramdata(a, 5, 0)", histogram(A, 5, 0))
add("histogramdata(a, 3, -1, 1)", histogram(A, 3, -1, 1))
add("horizontalprojection(a)", A.sum(axis=1).reshape(1, -1))
add("verticalprojection(a)", A.sum(axis=0).reshape(1, -1))
ys8, xs8 = np.mgrid[0:6, 0:8]
R = (1 + xs8 + 2 * ys8).astype(F)
R[2, 5] = 0
d = np.floor(np.hypot(xs8 - 4, ys8 - 3) + 0.5).astype(int)
use = (R != 0) & (d < 3)
sums = np.bincount(d[use], weights=R[use], minlength=4)[:4]
hits = np.bincount(d[use], minlength=4)[:4]
profile = np.where(hits > 0, sums / np.maximum(hits, 1), 0).astype(F)
add("image t = exprsize(8, 6, 1 + icol + 2*irow) | setpixel(t, 5, 2, 0) | radialprojection(t)", profile.reshape(1, -1))
add("image t = exprsize(8, 6, 1 + icol + 2*irow) | setpixel(t, 5, 2, 0) | radialaverage(t)", profile.reshape(1, -1))

# ---- Matrices: R(x, y) = sum_j A(x, j) B(j, y) is B @ A with rows as y -------------------------------
add("matrixtranspose(a)", A.T)
add("matrixmultiply(a, matrixtranspose(b))", (B64.T @ A64).astype(F))
add("matrixmultiply(matrixtranspose(a), b)", (B64 @ A64.T).astype(F))
y3, x3 = np.mgrid[0:3, 0:3]
M = ((x3 + 1) * (y3 + 2) + 5 * (x3 == y3)).astype(np.float64)
add("matrixinverse(exprsize(3, 3, (icol + 1)*(irow + 2) + 5*(icol == irow)))", np.linalg.inv(M).astype(F))
add("matrixdeterminant(exprsize(3, 3, (icol + 1)*(irow + 2) + 5*(icol == irow)))", F(np.linalg.det(M)))
add("crossproduct(exprsize(3, 1, icol + 1), exprsize(3, 1, 2 - icol*icol))",
    np.cross([1, 2, 3], [2, 1, -2]).astype(F).reshape(1, 3))

os.makedirs(os.path.join(ROOT, "tests/data/script"), exist_ok=True)
with open(os.path.join(ROOT, "tests/data/script/builtin_cases.txt"), "w") as out:
    out.write("# Generated by tools/make_builtin_cases.py (numpy, scipy); see its header.\n")
    out.write("\n".join(lines) + "\n")
print(len(lines), "cases")
