#include "attitude/magcal/eig3.h"

#include <cmath>
#include <limits>
#include <utility>

#include "attitude/magcal/calnum.h"

namespace magcal {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Scaling limits of the whole matrix: its largest modulus is kept within
// [2^-459, 2^459], moved there in factors no further from 1 than 2^969.
constexpr double kSmallNorm = 0x1p-459;
constexpr double kBigNorm = 0x1p459;
constexpr double kStepDown = 0x1p-969;
constexpr double kStepUp = 0x1p969;

// Rotation operand rescaling and the small-f threshold.
constexpr double kGivensSmall = 0x1p-458;
constexpr double kGivensBig = 0x1p458;
constexpr double kGivensTiny = 0x1p-969;
constexpr int kGivensMaxSteps = 20;  // an infinite operand stays infinite

// Back-substitution guards for a 3x3 problem: 3 realmin / eps and its
// reciprocal, and the largest value a sum may reach before rescaling.
constexpr double kSubstSmall = 3.0 * 0x1p-970;
constexpr double kSubstBig = 1.0 / kSubstSmall;
constexpr double kSubstBigNum = 0x1p1022 / 3.0;

// Complex arithmetic written out, so that NaN and infinity follow plain IEEE
// rules (no recovery of infinities as a library may do).
Complex Add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex Sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex Mul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex Scale(double k, Complex a) { return {k * a.re, k * a.im}; }
Complex Conj(Complex a) { return {a.re, -a.im}; }
Complex Neg(Complex a) { return {-a.re, -a.im}; }
double Abs1(Complex a) { return std::fabs(a.re) + std::fabs(a.im); }
double AbsMax(Complex a) {
    const double x = std::fabs(a.re), y = std::fabs(a.im);
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    return x > y ? x : y;
}
double Modulus(Complex a) { return std::hypot(a.re, a.im); }
bool IsZero(Complex a) { return a.re == 0.0 && a.im == 0.0; }

// a / b by Smith's method, which avoids overflow of |b|^2.
Complex Div(Complex a, Complex b) {
    if (b.im == 0.0) {
        if (a.im == 0.0) return {a.re / b.re, 0.0};
        if (a.re == 0.0) return {0.0, a.im / b.re};
        return {a.re / b.re, a.im / b.re};
    }
    if (b.re == 0.0) {
        if (a.re == 0.0) return {a.im / b.im, 0.0};
        if (a.im == 0.0) return {0.0, -a.re / b.im};
        return {a.im / b.im, -a.re / b.im};
    }
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        const double r = b.im / b.re;
        const double d = b.re + r * b.im;
        return {(a.re + r * a.im) / d, (a.im - r * a.re) / d};
    }
    const double r = b.re / b.im;
    const double d = b.im + r * b.re;
    return {(r * a.re + a.im) / d, (r * a.im - a.re) / d};
}

// Element (i, j) of a column-major 3x3 matrix, rows and columns counted from 1
// as in the description of the method.
Complex& At(ComplexMatrix3& m, int i, int j) { return m[(i - 1) + 3 * (j - 1)]; }

// Rotation of rows r1, r2 over columns c0..c1: (x, y) <- (c x + s y, c y - conj(s) x).
void RotateRows(ComplexMatrix3& m, int r1, int r2, int c0, int c1, double c, Complex s) {
    for (int j = c0; j <= c1; ++j) {
        const Complex x = At(m, r1, j), y = At(m, r2, j);
        At(m, r1, j) = Add(Scale(c, x), Mul(s, y));
        At(m, r2, j) = Sub(Scale(c, y), Mul(Conj(s), x));
    }
}

// The same rotation on columns k1, k2 over rows i0..i1.
void RotateCols(ComplexMatrix3& m, int k1, int k2, int i0, int i1, double c, Complex s) {
    for (int i = i0; i <= i1; ++i) {
        const Complex x = At(m, i, k1), y = At(m, i, k2);
        At(m, i, k1) = Add(Scale(c, x), Mul(s, y));
        At(m, i, k2) = Sub(Scale(c, y), Mul(Conj(s), x));
    }
}

// A left rotation (c, s) of rows j, j+1 turns the identity second matrix into
// [c s; -conj(s) c]; the right rotation that restores it is (c, -s) on
// columns j+1, j. Applied to the matrix over rows i0..i1 and to all of z.
void RestoreByColumns(ComplexMatrix3& h, ComplexMatrix3& z, int j, int i1, double c, Complex s) {
    RotateCols(h, j + 1, j, 1, i1, c, Neg(s));
    RotateCols(z, j + 1, j, 1, 3, c, Neg(s));
}

void FillNaN(ComplexMatrix3& m) {
    for (Complex& x : m) x = {kNaN, kNaN};
}

// Multiplies the matrix by cto / cfrom in steps that neither overflow nor
// underflow.
void ScaleMatrix(ComplexMatrix3& m, double cfrom, double cto) {
    bool done = false;
    while (!done) {
        const double from1 = cfrom * kStepDown;
        double mul = 1.0;
        if (from1 == cfrom) {  // cfrom is infinite
            mul = cto / cfrom;
            done = true;
        } else {
            const double to1 = cto / kStepUp;
            if (to1 == cto) {  // cto is zero or infinite
                mul = cto;
                done = true;
                cfrom = 1.0;
            } else if (std::fabs(from1) > std::fabs(cto) && cto != 0.0) {
                mul = kStepDown;
                cfrom = from1;
            } else if (std::fabs(to1) > std::fabs(cfrom)) {
                mul = kStepUp;
                cto = to1;
            } else {
                mul = cto / cfrom;
                done = true;
            }
        }
        for (Complex& x : m) x = Scale(mul, x);
    }
}

// Permutations that isolate eigenvalues: rows whose off-diagonal entries in
// columns 1..l are zero go to the bottom of the active block, then columns
// whose off-diagonal entries in rows k..l are zero go to its left. perm[i]
// records the row and column exchanged with position i (counted from 1).
void BalanceByPermutation(ComplexMatrix3& a, int* ilo, int* ihi, std::array<int, 4>& perm) {
    perm = {0, 1, 2, 3};
    int k = 1, l = 3;
    auto exchange = [&](int from, int to, int colFirst, int rowLast) {
        perm[to] = from;
        if (from == to) return;
        for (int j = colFirst; j <= 3; ++j) std::swap(At(a, from, j), At(a, to, j));
        for (int i = 1; i <= rowLast; ++i) std::swap(At(a, i, from), At(a, i, to));
    };
    bool rowFound = true;
    while (rowFound && l > 1) {
        rowFound = false;
        for (int i = l; i >= 1 && !rowFound; --i) {
            bool isolated = true;
            for (int j = 1; j <= l && isolated; ++j)
                if (j != i && !IsZero(At(a, i, j))) isolated = false;
            if (isolated) {
                exchange(i, l, k, l);
                --l;
                rowFound = true;
            }
        }
    }
    if (l == 1) perm[1] = 1;
    bool colFound = l > 1;
    while (colFound) {
        colFound = false;
        for (int j = k; j <= l && !colFound; ++j) {
            bool isolated = true;
            for (int i = k; i <= l && isolated; ++i)
                if (i != j && !IsZero(At(a, i, j))) isolated = false;
            if (isolated) {
                exchange(j, k, k, l);
                ++k;
                colFound = true;
            }
        }
    }
    *ilo = k;
    *ihi = l;
}

// Frobenius norm of the Hessenberg part of rows and columns ilo..ihi.
double HessenbergNorm(ComplexMatrix3& h, int ilo, int ihi) {
    std::array<double, 18> parts{};
    size_t n = 0;
    for (int j = ilo; j <= ihi; ++j) {
        const int last = j + 1 < ihi ? j + 1 : ihi;
        for (int i = ilo; i <= last; ++i) {
            parts[n++] = At(h, i, j).re;
            parts[n++] = At(h, i, j).im;
        }
    }
    return NormScaled(std::span<const double>(parts.data(), n));
}

// Right eigenvectors of the upper triangular t (second matrix the identity),
// transformed back with z; each column scaled to a largest |re| + |im| of 1.
ComplexMatrix3 BackSubstitute(ComplexMatrix3& t, ComplexMatrix3& z) {
    // Column sums of the strictly upper part, and the largest column sum.
    std::array<double, 4> colSum{};
    double anorm = Abs1(At(t, 1, 1));
    for (int j = 2; j <= 3; ++j) {
        for (int i = 1; i < j; ++i) colSum[j] += Abs1(At(t, i, j));
        const double s = colSum[j] + Abs1(At(t, j, j));
        if (s > anorm) anorm = s;
    }
    const double ascale = 1.0 / (anorm > kRealMin ? anorm : kRealMin);

    ComplexMatrix3 v{};
    for (int je = 3; je >= 1; --je) {
        // Coefficients a (real) and b of (a T - b I) x = 0, scaled against underflow.
        const Complex tjj = At(t, je, je);
        double m = Abs1(tjj) * ascale;
        if (m < 1.0) m = 1.0;
        const double temp = 1.0 / m;
        const Complex salpha = Scale(ascale, Scale(temp, tjj));
        const double sbeta = temp;
        double acoef = sbeta * ascale;
        Complex bcoef = salpha;
        const bool lsa = std::fabs(sbeta) >= kRealMin && std::fabs(acoef) < kSubstSmall;
        const bool lsb = Abs1(salpha) >= kRealMin && Abs1(bcoef) < kSubstSmall;
        if (lsa || lsb) {
            double scale = 1.0;
            if (lsa) scale = (kSubstSmall / std::fabs(sbeta)) * (anorm < kSubstBig ? anorm : kSubstBig);
            if (lsb) {
                const double sb = kSubstSmall / Abs1(salpha);
                if (sb > scale) scale = sb;
            }
            double top = 1.0;
            if (std::fabs(acoef) > top) top = std::fabs(acoef);
            if (Abs1(bcoef) > top) top = Abs1(bcoef);
            const double limit = 1.0 / (kRealMin * top);
            if (limit < scale) scale = limit;
            acoef = lsa ? ascale * (scale * sbeta) : scale * acoef;
            bcoef = lsb ? Scale(scale, salpha) : Scale(scale, bcoef);
        }
        const double acoefa = std::fabs(acoef);
        const double bcoefa = Abs1(bcoef);
        double dmin = kEps * acoefa * anorm;
        if (kEps * bcoefa > dmin) dmin = kEps * bcoefa;
        if (kRealMin > dmin) dmin = kRealMin;

        std::array<Complex, 4> work{};
        for (int jr = 1; jr < je; ++jr) work[jr] = Scale(acoef, At(t, jr, je));
        work[je] = {1.0, 0.0};
        for (int j = je - 1; j >= 1; --j) {
            Complex d = Sub(Scale(acoef, At(t, j, j)), bcoef);
            if (Abs1(d) <= dmin) d = {dmin, 0.0};
            if (Abs1(d) < 1.0 && Abs1(work[j]) >= kSubstBigNum * Abs1(d)) {
                const double k = 1.0 / Abs1(work[j]);
                for (int jr = 1; jr <= je; ++jr) work[jr] = Scale(k, work[jr]);
            }
            work[j] = Div(Neg(work[j]), d);
            if (j > 1) {
                if (Abs1(work[j]) > 1.0) {
                    const double k = 1.0 / Abs1(work[j]);
                    if (acoefa * colSum[j] >= kSubstBigNum * k)
                        for (int jr = 1; jr <= je; ++jr) work[jr] = Scale(k, work[jr]);
                }
                const Complex ca = Scale(acoef, work[j]);
                for (int jr = 1; jr < j; ++jr) work[jr] = Add(work[jr], Mul(ca, At(t, jr, j)));
            }
        }
        // Back to the original basis: z times the first je entries.
        std::array<Complex, 4> col{};
        double xmax = 0.0;
        for (int i = 1; i <= 3; ++i) {
            Complex sum{0.0, 0.0};
            for (int k = 1; k <= je; ++k) sum = Add(sum, Mul(At(z, i, k), work[k]));
            col[i] = sum;
            if (Abs1(sum) > xmax) xmax = Abs1(sum);
        }
        const double k = xmax > kRealMin ? 1.0 / xmax : 0.0;
        for (int i = 1; i <= 3; ++i) At(v, i, je) = xmax > kRealMin ? Scale(k, col[i]) : Complex{0.0, 0.0};
    }
    return v;
}
}  // namespace

Givens ComplexGivens(Complex f, Complex g) {
    const double af = AbsMax(f), ag = AbsMax(g);
    double scale = (std::isnan(af) || std::isnan(ag)) ? kNaN : (af > ag ? af : ag);
    Complex fs = f, gs = g;
    int count = 0;
    if (scale >= kGivensBig) {
        do {
            ++count;
            fs = Scale(kGivensSmall, fs);
            gs = Scale(kGivensSmall, gs);
            scale *= kGivensSmall;
        } while (scale >= kGivensBig && count < kGivensMaxSteps);
    } else if (scale <= kGivensSmall) {
        if (IsZero(g)) return {1.0, {0.0, 0.0}, f};
        do {
            --count;
            fs = Scale(kGivensBig, fs);
            gs = Scale(kGivensBig, gs);
            scale *= kGivensBig;
        } while (scale <= kGivensSmall);
    }
    const double f2 = fs.re * fs.re + fs.im * fs.im;
    const double g2 = gs.re * gs.re + gs.im * gs.im;
    Givens out{};
    if (f2 <= (g2 > 1.0 ? g2 : 1.0) * kGivensTiny) {
        // f is very small against g.
        if (IsZero(f)) {
            out.c = 0.0;
            out.r = {std::hypot(g.re, g.im), 0.0};
            const double d = std::hypot(gs.re, gs.im);
            out.s = {gs.re / d, -gs.im / d};
            return out;
        }
        const double f2s = std::hypot(fs.re, fs.im);
        const double g2s = std::sqrt(g2);
        out.c = f2s / g2s;
        Complex ff{};
        if (AbsMax(f) > 1.0) {
            const double d = std::hypot(f.re, f.im);
            ff = {f.re / d, f.im / d};
        } else {
            const double dr = kGivensBig * f.re, di = kGivensBig * f.im;
            const double d = std::hypot(dr, di);
            ff = {dr / d, di / d};
        }
        out.s = Mul(ff, Complex{gs.re / g2s, -gs.im / g2s});
        out.r = Add(Scale(out.c, f), Mul(out.s, g));
        return out;
    }
    const double f2s = std::sqrt(1.0 + g2 / f2);
    Complex r = Scale(f2s, fs);
    out.c = 1.0 / f2s;
    const double d = f2 + g2;
    out.s = Mul(Complex{r.re / d, r.im / d}, Conj(gs));
    for (; count > 0; --count) r = Scale(kGivensBig, r);
    for (; count < 0; ++count) r = Scale(kGivensSmall, r);
    out.r = r;
    return out;
}

Complex ComplexSqrt(Complex z) {
    const double x = z.re, y = z.im;
    if (std::isnan(x) || std::isnan(y)) return {kNaN, kNaN};
    if (y == 0.0) return x < 0.0 ? Complex{0.0, std::sqrt(-x)} : Complex{std::sqrt(x), 0.0};
    if (x == 0.0) {
        const double w = std::sqrt(std::fabs(y) / 2.0);
        return {w, y > 0.0 ? w : -w};
    }
    if (std::isinf(y)) return {kInf, y};
    if (std::isinf(x)) return x > 0.0 ? Complex{kInf, 0.0} : Complex{0.0, kInf};
    constexpr double kHalfMax = 0x1p1022;
    const double ax = std::fabs(x), ay = std::fabs(y);
    double w = 0.0;
    if (ax > kHalfMax || ay > kHalfMax) {
        // |z| + |x| would overflow: work with both halved.
        const double h = std::hypot(ax / 2.0, ay / 2.0);
        w = std::sqrt(h) * std::sqrt(1.0 + (ax / 2.0) / h);
    } else {
        w = std::sqrt((std::hypot(ax, ay) + ax) / 2.0);
    }
    if (x > 0.0) return {w, y / (2.0 * w)};
    return {ay / (2.0 * w), y > 0.0 ? w : -w};
}

Complex ComplexDivReal(Complex z, double d) {
    if (z.im == 0.0) return {z.re / d, 0.0};
    if (z.re == 0.0) return {0.0, z.im / d};
    return {z.re / d, z.im / d};
}

bool QzIterate3(ComplexMatrix3& h, ComplexMatrix3& z, int ilo, int ihi, std::array<Complex, 3>& alpha) {
    for (int j = 1; j <= 3; ++j)
        if (j < ilo || j > ihi) alpha[j - 1] = At(h, j, j);
    if (ihi < ilo) return true;

    const double anorm = HessenbergNorm(h, ilo, ihi);
    const double atol = kEps * anorm > kRealMin ? kEps * anorm : kRealMin;
    const double ascale = 1.0 / (anorm > kRealMin ? anorm : kRealMin);

    int ilast = ihi;
    int sinceDeflation = 0;
    Complex eshift{0.0, 0.0};
    const int maxit = 30 * (ihi - ilo + 1);
    for (int iter = 1; iter <= maxit; ++iter) {
        // Deflation at the bottom of the active block.
        bool deflate = ilast == ilo;
        if (!deflate && Abs1(At(h, ilast, ilast - 1)) <= atol) {
            At(h, ilast, ilast - 1) = {0.0, 0.0};
            deflate = true;
        }
        if (deflate) {
            alpha[ilast - 1] = At(h, ilast, ilast);
            if (--ilast < ilo) return true;
            sinceDeflation = 0;
            eshift = {0.0, 0.0};
            continue;
        }
        // The top of the unreduced block that ends at ilast.
        int ifirst = ilo;
        for (int j = ilast - 1; j > ilo; --j) {
            if (Abs1(At(h, j, j - 1)) <= atol) {
                At(h, j, j - 1) = {0.0, 0.0};
                ifirst = j;
                break;
            }
        }

        ++sinceDeflation;
        Complex shift{};
        if (sinceDeflation % 10 != 0) {
            // The eigenvalue of the trailing 2x2 block closer to its last entry.
            const Complex a11 = Scale(ascale, At(h, ilast - 1, ilast - 1));
            const Complex a12 = Scale(ascale, At(h, ilast - 1, ilast));
            const Complex a21 = Scale(ascale, At(h, ilast, ilast - 1));
            const Complex a22 = Scale(ascale, At(h, ilast, ilast));
            const Complex t = Scale(0.5, Sub(a11, a22));
            const Complex s = ComplexSqrt(Add(Mul(a12, a21), Mul(t, t)));
            const Complex mid = Sub(a11, t);
            const Complex plus = Add(mid, s), minus = Sub(mid, s);
            shift = Modulus(Sub(minus, a22)) < Modulus(Sub(plus, a22)) ? minus : plus;
        } else {
            // Exceptional shift.
            eshift = Add(eshift, Scale(ascale, At(h, ilast, ilast - 1)));
            shift = eshift;
        }

        // Two consecutive small subdiagonal entries let the sweep start lower.
        int istart = ifirst;
        Complex first = Sub(Scale(ascale, At(h, ifirst, ifirst)), shift);
        for (int j = ilast - 1; j > ifirst; --j) {
            const Complex cj = Sub(Scale(ascale, At(h, j, j)), shift);
            double temp = Abs1(cj);
            double temp2 = ascale * Abs1(At(h, j + 1, j));
            const double tempr = temp > temp2 ? temp : temp2;
            if (tempr < 1.0 && tempr != 0.0) {
                temp /= tempr;
                temp2 /= tempr;
            }
            if (Abs1(At(h, j, j - 1)) * temp2 <= temp * atol) {
                istart = j;
                first = cj;
                break;
            }
        }

        // Chase the bulge from istart to ilast.
        Givens g = ComplexGivens(first, Scale(ascale, At(h, istart + 1, istart)));
        for (int j = istart; j < ilast; ++j) {
            if (j > istart) {
                g = ComplexGivens(At(h, j, j - 1), At(h, j + 1, j - 1));
                At(h, j, j - 1) = g.r;
                At(h, j + 1, j - 1) = {0.0, 0.0};
            }
            RotateRows(h, j, j + 1, j, 3, g.c, g.s);
            RestoreByColumns(h, z, j, j + 2 < ilast ? j + 2 : ilast, g.c, g.s);
        }
    }
    return false;
}

ComplexMatrix3 EigGeneral3(const std::array<double, 9>& a) {
    ComplexMatrix3 h{};
    double anrm = 0.0;
    bool finite = true;
    for (int i = 0; i < 9; ++i) {
        h[i] = {a[i], 0.0};
        if (!std::isfinite(a[i])) finite = false;
        else if (std::fabs(a[i]) > anrm) anrm = std::fabs(a[i]);
    }
    ComplexMatrix3 v{};
    if (!finite) {
        FillNaN(v);
        return v;
    }
    if (anrm > 0.0 && anrm < kSmallNorm) ScaleMatrix(h, anrm, kSmallNorm);
    else if (anrm > kBigNorm) ScaleMatrix(h, anrm, kBigNorm);

    int ilo = 1, ihi = 3;
    std::array<int, 4> perm{};
    BalanceByPermutation(h, &ilo, &ihi, perm);

    ComplexMatrix3 z{};
    for (int i = 1; i <= 3; ++i) At(z, i, i) = {1.0, 0.0};
    if (ilo == 1 && ihi == 3) {
        // Hessenberg form: one rotation of rows 2 and 3 clears entry (3, 1).
        const Givens g = ComplexGivens(At(h, 2, 1), At(h, 3, 1));
        At(h, 2, 1) = g.r;
        At(h, 3, 1) = {0.0, 0.0};
        RotateRows(h, 2, 3, 2, 3, g.c, g.s);
        RestoreByColumns(h, z, 2, 3, g.c, g.s);
    }

    std::array<Complex, 3> alpha{};
    if (!QzIterate3(h, z, ilo, ihi, alpha)) {
        FillNaN(v);
        return v;
    }
    v = BackSubstitute(h, z);

    // Undo the balancing permutation on the rows.
    for (int i = ilo - 1; i >= 1; --i)
        if (perm[i] != i)
            for (int j = 1; j <= 3; ++j) std::swap(At(v, i, j), At(v, perm[i], j));
    for (int i = ihi + 1; i <= 3; ++i)
        if (perm[i] != i)
            for (int j = 1; j <= 3; ++j) std::swap(At(v, i, j), At(v, perm[i], j));

    for (int j = 1; j <= 3; ++j) {
        double big = 0.0;
        for (int i = 1; i <= 3; ++i)
            if (Abs1(At(v, i, j)) > big) big = Abs1(At(v, i, j));
        if (big >= kSmallNorm) {
            const double k = 1.0 / big;
            for (int i = 1; i <= 3; ++i) At(v, i, j) = Scale(k, At(v, i, j));
        }
        const std::array<double, 6> parts{At(v, 1, j).re, At(v, 1, j).im, At(v, 2, j).re,
                                          At(v, 2, j).im, At(v, 3, j).re, At(v, 3, j).im};
        const double len = NormScaled(parts);
        for (int i = 1; i <= 3; ++i) At(v, i, j) = ComplexDivReal(At(v, i, j), len);
    }
    return v;
}

}  // namespace magcal
