// Magnetic variation from the World Magnetic Model: the coefficient file
// WMM.COF, the Schmidt semi-normalised coefficients prepared for a year, and
// the spherical-harmonic point computation (degree 12) on the WGS-84
// ellipsoid at a height.
#include "mapdata/magvar.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"

namespace {

constexpr int kMaxOrder = 12;
constexpr int kN = kMaxOrder + 1;
constexpr const char* kCofPath = "/home/root/map/WMM.COF";
constexpr size_t kCofMaxBytes = 65536;

struct MagModel {
    int32_t modelLoaded;
    double epoch;
    char modelName[32];
    // As in the file: g and dg at [m][n], h and dh at [n][m - 1].
    double c[kN][kN], cd[kN][kN];
    // Prepared for modelYear: normalised and time-adjusted.
    double tc[kN][kN];
    double k[kN][kN];
    double fn[kN], fm[kN];
    double modelYear;
};
MagModel g_mag;

// WGS-84 in km^2 and the reference radius, in the single-precision values
// the model has always been evaluated with.
constexpr double kA2 = 40680636.0, kB2 = 40408300.0, kC2 = 272336.0;
constexpr double kA4 = 1654914115698688.0, kC4 = 22083379658752.0;
constexpr double kQ2AtZero = 1.0135246515274048;
constexpr double kRe = 6371.2001953125;
constexpr double kDtr = M_PI / 180.0;

// Parses the file's text into the model; false without a "9999" line.
bool ParseCof(char* text, MagModel* m) {
    // The first line is the header, even when it is empty (then the file is
    // refused): strtok_r would skip an empty line and take the next as it.
    char* line = text;
    char* rest = std::strchr(text, '\n');
    if (rest != nullptr) *rest++ = '\0';
    char* save = nullptr;
    char name[32] = {};
    double epoch = 0;
    if (std::strlen(line) > 79 || std::sscanf(line, "%lf%31s", &epoch, name) != 2 || !std::isfinite(epoch)) return false;
    m->epoch = epoch;
    std::memcpy(m->modelName, name, sizeof name);
    for (line = rest == nullptr ? nullptr : strtok_r(rest, "\n", &save); line != nullptr;
         line = strtok_r(nullptr, "\n", &save)) {
        if (std::strncmp(line, "9999", 4) == 0) return true;
        int n = 0, mm = 0;
        double g = 0, h = 0, dg = 0, dh = 0;
        if (std::sscanf(line, "%d%d%lf%lf%lf%lf", &n, &mm, &g, &h, &dg, &dh) != 6) continue;
        if (n < 0 || n > kMaxOrder || mm < 0 || mm > kMaxOrder || mm > n) continue;
        if (!std::isfinite(g) || !std::isfinite(h) || !std::isfinite(dg) || !std::isfinite(dh)) continue;
        m->c[mm][n] = g;
        m->cd[mm][n] = dg;
        if (mm != 0) {
            m->c[n][mm - 1] = h;
            m->cd[n][mm - 1] = dh;
        }
    }
    return false;
}

// The file's coefficients Schmidt semi-normalised and adjusted to the year.
void Prepare(MagModel* m) {
    double c[kN][kN], cd[kN][kN], snorm[kN][kN] = {};
    std::memcpy(c, m->c, sizeof c);
    std::memcpy(cd, m->cd, sizeof cd);
    snorm[0][0] = 1.0;
    m->fm[0] = 0.0;
    for (int n = 1; n <= kMaxOrder; ++n) {
        snorm[0][n] = snorm[0][n - 1] * (2.0 * n - 1) / n;
        int j = 2;
        for (int mm = 0; mm <= n; ++mm) {
            m->k[mm][n] = static_cast<double>((n - 1) * (n - 1) - mm * mm) / ((2.0 * n - 1) * (2.0 * n - 3));
            if (mm > 0) {
                const double flnmj = static_cast<double>((n - mm + 1) * j) / (n + mm);
                snorm[mm][n] = snorm[mm - 1][n] * std::sqrt(flnmj);
                j = 1;
                c[n][mm - 1] *= snorm[mm][n];
                cd[n][mm - 1] *= snorm[mm][n];
            }
            c[mm][n] *= snorm[mm][n];
            cd[mm][n] *= snorm[mm][n];
        }
        m->fn[n] = n + 1.0;
        m->fm[n] = n;
    }
    m->k[1][1] = 0.0;
    const double dt = m->modelYear - m->epoch;
    for (int a = 0; a < kN; ++a)
        for (int b = 0; b < kN; ++b) m->tc[a][b] = c[a][b] + dt * cd[a][b];
}

}  // namespace

MAG_FIELD MagFieldAt(double lat, double lon, double heightKm) {
    const MagModel& m = g_mag;
    MAG_FIELD f{};
    const double rlon = lon * kDtr, rlat = lat * kDtr;
    const double srlon = std::sin(rlon), crlon = std::cos(rlon);
    const double srlat = std::sin(rlat), crlat = std::cos(rlat);
    const double srlat2 = srlat * srlat, crlat2 = crlat * crlat;
    double sp[kN] = {}, cp[kN] = {};
    cp[0] = 1.0;
    sp[1] = srlon;
    cp[1] = crlon;
    for (int mm = 2; mm <= kMaxOrder; ++mm) {
        sp[mm] = sp[1] * cp[mm - 1] + cp[1] * sp[mm - 1];
        cp[mm] = cp[1] * cp[mm - 1] - sp[1] * sp[mm - 1];
    }
    // Geodetic to geocentric.
    const double q = std::sqrt(kA2 - kC2 * srlat2);
    const double q1 = heightKm * q;
    const double q2 = heightKm == 0.0 ? kQ2AtZero : ((q1 + kA2) / (q1 + kB2)) * ((q1 + kA2) / (q1 + kB2));
    const double ct = srlat / std::sqrt(q2 * crlat2 + srlat2);
    const double st = std::sqrt(1.0 - ct * ct);
    const double r2 = heightKm * heightKm + 2.0 * q1 + (kA4 - kC4 * srlat2) / (q * q);
    const double r = std::sqrt(r2);
    const double d = std::sqrt(kA2 * crlat2 + kB2 * srlat2);
    const double ca = (heightKm + d) / r;
    const double sa = kC2 * crlat * srlat / (r * d);

    double p[kN][kN] = {}, dp[kN][kN] = {}, pp[kN] = {};
    p[0][0] = 1.0;
    pp[0] = 1.0;
    const double aor = kRe / r;
    double ar = aor * aor;
    double br = 0, bt = 0, bp = 0, bpp = 0;
    for (int n = 1; n <= kMaxOrder; ++n) {
        ar *= aor;
        for (int mm = 0; mm <= n; ++mm) {
            if (n == mm) {
                p[mm][n] = st * p[mm - 1][n - 1];
                dp[mm][n] = st * dp[mm - 1][n - 1] + ct * p[mm - 1][n - 1];
            } else if (n == 1 && mm == 0) {
                p[mm][n] = ct * p[mm][n - 1];
                dp[mm][n] = ct * dp[mm][n - 1] - st * p[mm][n - 1];
            } else {
                if (mm > n - 2) {
                    p[mm][n - 2] = 0.0;
                    dp[mm][n - 2] = 0.0;
                }
                p[mm][n] = ct * p[mm][n - 1] - m.k[mm][n] * p[mm][n - 2];
                dp[mm][n] = ct * dp[mm][n - 1] - st * p[mm][n - 1] - m.k[mm][n] * dp[mm][n - 2];
            }
            const double par = ar * p[mm][n];
            double temp1, temp2;
            if (mm == 0) {
                temp1 = m.tc[mm][n] * cp[mm];
                temp2 = m.tc[mm][n] * sp[mm];
            } else {
                temp1 = m.tc[mm][n] * cp[mm] + m.tc[n][mm - 1] * sp[mm];
                temp2 = m.tc[mm][n] * sp[mm] - m.tc[n][mm - 1] * cp[mm];
            }
            bt -= ar * temp1 * dp[mm][n];
            bp += m.fm[mm] * temp2 * par;
            br += m.fn[n] * temp1 * par;
            // At the geographic pole the east component has its own recursion.
            if (st == 0.0 && mm == 1) {
                pp[n] = n == 1 ? pp[n - 1] : ct * pp[n - 1] - m.k[mm][n] * pp[n - 2];
                bpp += m.fm[mm] * temp2 * ar * pp[n];
            }
        }
    }
    bp = st == 0.0 ? bpp : bp / st;
    f.x = -bt * ca - br * sa;
    f.y = bp;
    f.z = bt * sa - br * ca;
    f.h = std::sqrt(f.x * f.x + f.y * f.y);
    f.f = std::sqrt(f.h * f.h + f.z * f.z);
    f.incl = static_cast<float>(std::atan2(static_cast<float>(f.z), static_cast<float>(f.h))) / kDtr;
    f.decl = std::atan2(f.y, f.x) * 57.29577951308232;
    return f;
}

int MagvarReadCof(const char* path, double* epoch) {
    g_mag.modelLoaded = 0;
    static char text[kCofMaxBytes + 1];
    const int got = ReadWholeFile(path, kFileRead, text, kCofMaxBytes);
    if (got <= 0) return 0;
    text[got] = '\0';
    MagModel m{};
    if (!ParseCof(text, &m)) return 0;
    m.modelYear = m.epoch;
    g_mag = m;
    g_mag.modelLoaded = 1;
    if (epoch != nullptr) *epoch = m.epoch;
    return 1;
}

void MagvarInit() {
    double epoch = 0;
    if (!MagvarReadCof(kCofPath, &epoch)) {
        SysLog("ERROR: Init Magvar Model ... Failed\n");
        return;
    }
    MagvarSetYear(epoch);
    SysLog("INFO: Init Magvar Model(%.0f) ... OK\n", epoch);
}

void MagvarSetYear(double year) {
    if (!g_mag.modelLoaded || !std::isfinite(year)) return;
    SysLog("INFO: Magvar Model year set to %.0f\n", year);
    g_mag.modelYear = year;
    Prepare(&g_mag);
}

float MagvarCompute(float lat, float lon, float* out) {
    if (!g_mag.modelLoaded || !std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) >= 89.999f) return 0.0f;
    const MAG_FIELD f = MagFieldAt(lat, lon, 0.0);
    if (!(f.f * std::cos(f.incl * kDtr) >= 100.0)) return 0.0f;
    if (out != nullptr) {
        out[0] = static_cast<float>(-f.decl);
        out[1] = static_cast<float>(f.f);
        out[2] = static_cast<float>(f.incl);
    }
    return static_cast<float>(-f.decl);
}

void ResetMagvarState() { g_mag = MagModel{}; }

