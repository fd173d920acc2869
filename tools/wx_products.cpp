// wx_products: weather data-channel messages for the XM receiver stand-in
// (xm_box's "data" lines), from public reports and GRIB data:
//   - METAR: each line of --metar as "METAR <line>", every record ended by a
//     NUL, coded with PPMd (variant I, order 6, 384 KB model, restart);
//   - TAF: each line of --taf as "TAF <line>", the same way;
//   - winds: the --pair-th u/v message pair of --grib (1 for the first two
//     messages), uncoded, as the level --level thousand feet (0, 3, ... 42);
//   - TFR: with --tfr=LAT,LON, a TFR document around that position (a polygon
//     and a half disc active now, a circle from tomorrow noon), coded with
//     PPMd; --tfr-xml=FILE writes the document itself too (a card's TFR.xml).
//   - NEXRAD: the standard grid (2988 x 1642 cells of 2 km) centred on
//     --nexrad=LAT,LON with a few storm cells around it, coded with PPMd;
//   - lightning: strikes around --lightning=LAT,LON, coded as the service
//     does (coding 0: 2-bit codes, zero runs, zlib).
// All messages go, escaped, into one file, followed by a start marker so that
// satwxd checks the last one at once.
//
//   wx_products --out=FILE [--metar=FILE] [--taf=FILE] [--grib=FILE]
//               [--pair=N] [--level=KFT] [--tfr=LAT,LON] [--tfr-xml=FILE]
//               [--nexrad=LAT,LON] [--lightning=LAT,LON] [--time=T] [--encoder=SCRIPT]
//
// --time: the products' time, the TFRs' "now" (seconds since 1970, default now).
// --encoder: the PPMd coder (tools/ppmd_encode.py of the source tree), run by
// /usr/bin/python3.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/tfr_document.h"
#include "tools/xm_messages.h"

using xmmsg::Bytes;

namespace {

constexpr int kPpmdOrder = 6;
constexpr int kPpmdMemory = 393216;  // header memory byte 0
constexpr int kPpmdRestore = 0;

int Usage() {
    fprintf(stderr,
            "usage: wx_products --out=FILE [--metar=FILE] [--taf=FILE] [--grib=FILE] [--pair=N] [--level=KFT]\n"
            "                   [--tfr=LAT,LON] [--tfr-xml=FILE] [--nexrad=LAT,LON] [--lightning=LAT,LON]\n"
            "                   [--time=T] [--encoder=SCRIPT]\n");
    return 2;
}

bool ReadAll(const std::string& path, Bytes* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// The records of a report file: "<word> <line>" each, ended by a NUL.
Bytes Records(const std::string& path, const char* word) {
    std::ifstream in(path);
    std::string line;
    Bytes text;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::string record = std::string(word) + " " + line;
        text.insert(text.end(), record.begin(), record.end());
        text.push_back(0);
    }
    return text;
}

// PPMd through the public coder: the 3-byte header, then the stream.
bool PpmdCode(const std::string& script, const Bytes& text, Bytes* coded) {
    char inPath[] = "/tmp/wx_products_inXXXXXX";
    char outPath[] = "/tmp/wx_products_outXXXXXX";
    const int in = mkstemp(inPath);
    const int out = mkstemp(outPath);
    bool ok = in >= 0 && out >= 0 && write(in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (in >= 0) close(in);
    if (ok) {
        // The child only opens and executes: nothing allocates after the fork.
        const std::string order = std::to_string(kPpmdOrder), memory = std::to_string(kPpmdMemory),
                          restore = std::to_string(kPpmdRestore);
        const pid_t pid = fork();
        if (pid == 0) {
            const int text = open(inPath, O_RDONLY | O_CLOEXEC);
            if (text < 0) _exit(127);
            dup2(text, 0);
            dup2(out, 1);
            execl("/usr/bin/python3", "python3", script.c_str(), order.c_str(), memory.c_str(), restore.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (out >= 0) close(out);
    Bytes stream;
    ok = ok && ReadAll(outPath, &stream) && !stream.empty();
    unlink(inPath);
    unlink(outPath);
    if (!ok) return false;
    *coded = {'I', 0, static_cast<uint8_t>((kPpmdOrder - 1) | (kPpmdRestore << 4))};
    coded->insert(coded->end(), stream.begin(), stream.end());
    return true;
}

// The n-th (1-based) u/v pair: the bytes from its u message's start to the
// end of its v message, by the messages' own lengths.
bool GribPair(const Bytes& file, int n, Bytes* pair) {
    size_t at = 0;
    std::vector<std::pair<size_t, size_t>> messages;
    while (at + 8 <= file.size()) {
        if (memcmp(&file[at], "GRIB", 4) != 0) {
            ++at;
            continue;
        }
        const size_t length = (size_t{file[at + 4]} << 16) | (size_t{file[at + 5]} << 8) | file[at + 6];
        if (length < 8 || at + length > file.size()) break;
        messages.emplace_back(at, length);
        at += length;
    }
    const size_t u = static_cast<size_t>(2 * (n - 1));
    if (n < 1 || u + 1 >= messages.size()) return false;
    const size_t from = messages[u].first, to = messages[u + 1].first + messages[u + 1].second;
    pair->assign(file.begin() + static_cast<long>(from), file.begin() + static_cast<long>(to));
    return true;
}


// A position "LAT,LON" in degrees.
bool ParsePosition(const std::string& text, double* lat, double* lon) {
    char* end = nullptr;
    *lat = strtod(text.c_str(), &end);
    if (end == nullptr || *end != ',') return false;
    const char* rest = end + 1;
    *lon = strtod(rest, &end);
    return end != rest && *end == '\0' && std::fabs(*lat) < 80.0 && std::fabs(*lon) <= 180.0;
}

int32_t Micro(double degrees) { return static_cast<int32_t>(std::lround(degrees * 1e6)); }

// Cell height and width (degrees) of cells of `metres` at a latitude.
double CellHeight(uint16_t metres) { return metres * 8.983060104577193e-6; }
double CellWidth(uint16_t metres, double lat) { return CellHeight(metres) / std::cos(lat * M_PI / 180.0); }

// A small pseudo-random sequence, the same on every run.
struct Dice {
    uint32_t state = 12345;
    double Next() {  // 0 <= x < 1
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xFFFFFF) / 16777216.0;
    }
};

// The standard NEXRAD grid around (lat, lon): three storm cells north-west,
// east and south of the position, each a core of level 6 or 7 fading to 1.
constexpr uint16_t kNexradCols = 2988, kNexradRows = 1642, kNexradMetres = 2000;
Bytes NexradCells(double lat, double lon) {
    Bytes cells(static_cast<size_t>(kNexradCols) * kNexradRows, 0);
    const struct {
        double dLat, dLon, radiusKm;
        int core;
    } storms[] = {{0.35, -0.55, 30.0, 7}, {0.05, 0.60, 40.0, 6}, {-0.45, 0.05, 22.0, 5}};
    const double h = CellHeight(kNexradMetres), w = CellWidth(kNexradMetres, lat);
    for (const auto& s : storms) {
        const int c0 = kNexradCols / 2 + static_cast<int>(std::floor(s.dLon / w));
        const int r0 = kNexradRows / 2 - static_cast<int>(std::floor(s.dLat / h));
        const int reach = static_cast<int>(s.radiusKm * 1.6 / 2.0);
        for (int r = r0 - reach; r <= r0 + reach; ++r) {
            for (int c = c0 - reach; c <= c0 + reach; ++c) {
                if (r < 0 || r >= kNexradRows || c < 0 || c >= kNexradCols) continue;
                // An oval with a ragged edge: distance in km, stretched north-east.
                const double x = (c - c0) * 2.0, y = (r0 - r) * 2.0;
                const double d = std::hypot((x + y) * 0.6, (x - y) * 0.9) / s.radiusKm +
                                 0.15 * std::sin(x * 0.7) * std::cos(y * 0.5);
                if (d >= 1.0) continue;
                const int v = s.core - static_cast<int>(d * s.core);
                uint8_t& cell = cells[static_cast<size_t>(r) * kNexradCols + static_cast<size_t>(c)];
                if (v > cell) cell = static_cast<uint8_t>(v < 1 ? 1 : v);
            }
        }
    }
    return cells;
}

Bytes NexradProduct(const Bytes& coded, double lat, double lon, uint32_t when) {
    Bytes p = xmmsg::Product(1, 1, 29, coded);
    xmmsg::Grid(p, Micro(lat), Micro(lon), when, Micro(lat), kNexradCols, kNexradRows, kNexradMetres);
    return p;
}

// Lightning, coding 0: cells 1494 apart by row; a struck cell holds 1. The
// cells become 2-bit codes (0 the same value again, 1 one up, 2 one down),
// four to a byte from the top; zero bytes go as runs; the runs through zlib.
constexpr uint16_t kStrikeCols = 1400, kStrikeRows = 700, kStrikeMetres = 2000, kStrikeStride = 1494;
Bytes LightningProduct(double lat, double lon, uint32_t when, int* strikes) {
    std::vector<uint8_t> cells(static_cast<size_t>(kStrikeRows) * kStrikeStride, 0);
    const double h = CellHeight(kStrikeMetres), w = CellWidth(kStrikeMetres, lat);
    Dice dice;
    *strikes = 0;
    // Strikes cluster in the storms of the NEXRAD picture, a few stray ones around.
    const struct {
        double dLat, dLon, spread;
        int count;
    } groups[] = {{0.35, -0.55, 0.15, 14}, {0.05, 0.60, 0.2, 18}, {0.0, 0.0, 0.9, 6}};
    for (const auto& g : groups) {
        for (int k = 0; k < g.count; ++k) {
            const double dLat = g.dLat + (dice.Next() - 0.5) * 2.0 * g.spread;
            const double dLon = g.dLon + (dice.Next() - 0.5) * 2.0 * g.spread;
            const int row = kStrikeRows / 2 - static_cast<int>(std::lround(dLat / h));
            const int col = kStrikeCols / 2 + static_cast<int>(std::lround(dLon / w));
            if (row < 0 || row >= kStrikeRows || col < 0 || col >= kStrikeCols) continue;
            uint8_t& cell = cells[static_cast<size_t>(row) * kStrikeStride + static_cast<size_t>(col)];
            if (cell == 0) ++*strikes;
            cell = 1;
        }
    }
    Bytes codes((cells.size() + 3) / 4, 0);
    uint8_t v = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const unsigned code = cells[i] == v ? 0 : cells[i] > v ? 1 : 2;
        v = cells[i];
        codes[i / 4] = static_cast<uint8_t>(codes[i / 4] | (code << (6 - 2 * (i % 4))));
    }
    Bytes runs;
    for (size_t i = 0; i < codes.size();) {
        size_t n = 0;
        while (i + n < codes.size() && codes[i + n] == 0 && n < 129) ++n;
        if (n >= 2) {
            runs.push_back(static_cast<uint8_t>(0x80 | (n - 2)));
            i += n;
            continue;
        }
        size_t m = 0;  // literal bytes up to the next run of two zeros
        while (i + m < codes.size() && m < 128 &&
               !(codes[i + m] == 0 && i + m + 1 < codes.size() && codes[i + m + 1] == 0))
            ++m;
        if (m == 0) m = 1;
        runs.push_back(static_cast<uint8_t>(m - 1));
        runs.insert(runs.end(), codes.begin() + static_cast<long>(i), codes.begin() + static_cast<long>(i + m));
        i += m;
    }
    uLongf size = compressBound(runs.size());
    Bytes deflated(size);
    if (compress2(deflated.data(), &size, runs.data(), runs.size(), 9) != Z_OK) return {};
    deflated.resize(size);
    Bytes p = xmmsg::Lightning0(deflated, static_cast<uint32_t>(runs.size()), static_cast<uint32_t>(codes.size()),
                                kStrikeCols, kStrikeRows);
    xmmsg::Grid(p, Micro(lat), Micro(lon), when, Micro(lat), kStrikeCols, kStrikeRows, kStrikeMetres);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, metar, taf, grib, tfrXml, nexrad, lightning, encoder = PPMD_ENCODE_SCRIPT;
    bool tfr = false;
    double tfrLat = 0.0, tfrLon = 0.0;
    int pair = 1, level = 6;
    uint32_t when = static_cast<uint32_t>(time(nullptr));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* key) { return a.substr(strlen(key)); };
        if (a.rfind("--out=", 0) == 0) out = value("--out=");
        else if (a.rfind("--metar=", 0) == 0) metar = value("--metar=");
        else if (a.rfind("--taf=", 0) == 0) taf = value("--taf=");
        else if (a.rfind("--grib=", 0) == 0) grib = value("--grib=");
        else if (a.rfind("--pair=", 0) == 0) pair = atoi(value("--pair=").c_str());
        else if (a.rfind("--nexrad=", 0) == 0) nexrad = value("--nexrad=");
        else if (a.rfind("--lightning=", 0) == 0) lightning = value("--lightning=");
        else if (a.rfind("--level=", 0) == 0) level = atoi(value("--level=").c_str());
        else if (a.rfind("--time=", 0) == 0) when = static_cast<uint32_t>(strtoul(value("--time=").c_str(), nullptr, 10));
        else if (a.rfind("--encoder=", 0) == 0) encoder = value("--encoder=");
        else if (a.rfind("--tfr=", 0) == 0) tfr = sscanf(value("--tfr=").c_str(), "%lf,%lf", &tfrLat, &tfrLon) == 2;
        else if (a.rfind("--tfr-xml=", 0) == 0) tfrXml = value("--tfr-xml=");
        else return Usage();
    }
    double nexradLat = 0, nexradLon = 0, strikeLat = 0, strikeLon = 0;
    if (out.empty() || (metar.empty() && taf.empty() && grib.empty() && !tfr && nexrad.empty() && lightning.empty()) ||
        level < 0 || level > 42 || level % 3 != 0 || (!tfrXml.empty() && !tfr) ||
        (!nexrad.empty() && !ParsePosition(nexrad, &nexradLat, &nexradLon)) ||
        (!lightning.empty() && !ParsePosition(lightning, &strikeLat, &strikeLon)))
        return Usage();

    Bytes stream;
    auto add = [&](const Bytes& product, const char* what) {
        const Bytes m = xmmsg::Escape(xmmsg::Message(product, product.size() + 5 > 0xFFFE));
        stream.insert(stream.end(), m.begin(), m.end());
        printf("wx_products: %s, %zu bytes\n", what, product.size());
    };
    for (const auto& [path, word] : {std::pair{metar, "METAR"}, std::pair{taf, "TAF"}}) {
        if (path.empty()) continue;
        const Bytes text = Records(path, word);
        if (text.empty()) {
            fprintf(stderr, "wx_products: no reports in %s\n", path.c_str());
            return 1;
        }
        Bytes coded;
        if (!PpmdCode(encoder, text, &coded)) {
            fprintf(stderr, "wx_products: PPMd coding by %s failed (python3-ppmd installed?)\n", encoder.c_str());
            return 1;
        }
        const uint32_t size = static_cast<uint32_t>(text.size());
        add(strcmp(word, "METAR") == 0 ? xmmsg::Metar(coded, size, when) : xmmsg::Taf(coded, size, when), word);
    }
    if (!grib.empty()) {
        Bytes file, uv;
        if (!ReadAll(grib, &file) || !GribPair(file, pair, &uv)) {
            fprintf(stderr, "wx_products: no message pair %d in %s\n", pair, grib.c_str());
            return 1;
        }
        // Uncoded: the compressed length equals the decompressed one.
        add(xmmsg::Winds(0, uv, static_cast<uint32_t>(uv.size()), static_cast<uint8_t>(level)), "winds");
    }
    if (tfr) {
        const std::string doc = tfrdoc::Document(tfrLat, tfrLon, when);
        const Bytes text(doc.begin(), doc.end());
        Bytes coded;
        if (!PpmdCode(encoder, text, &coded)) {
            fprintf(stderr, "wx_products: PPMd coding by %s failed (python3-ppmd installed?)\n", encoder.c_str());
            return 1;
        }
        add(xmmsg::Tfr(coded, static_cast<uint32_t>(text.size()), when), "TFR");
        if (!tfrXml.empty()) {
            std::ofstream x(tfrXml, std::ios::binary);
            x << doc;
            if (!x) {
                fprintf(stderr, "wx_products: cannot write %s\n", tfrXml.c_str());
                return 1;
            }
        }
    }
    if (!nexrad.empty()) {
        const Bytes cells = NexradCells(nexradLat, nexradLon);
        Bytes coded;
        if (!PpmdCode(encoder, cells, &coded)) {
            fprintf(stderr, "wx_products: PPMd coding by %s failed (python3-ppmd installed?)\n", encoder.c_str());
            return 1;
        }
        add(NexradProduct(coded, nexradLat, nexradLon, when), "NEXRAD");
    }
    if (!lightning.empty()) {
        int strikes = 0;
        const Bytes p = LightningProduct(strikeLat, strikeLon, when, &strikes);
        if (p.empty()) {
            fprintf(stderr, "wx_products: lightning coding failed\n");
            return 1;
        }
        add(p, "lightning");
        printf("wx_products: %d strikes\n", strikes);
    }
    stream.push_back(0xAB);
    stream.push_back(0xCD);
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    return f ? 0 : 1;
}
