// wx_samples: sample weather data from a fixed seed, the input of the PPMd
// decoding benchmark.
//
//   wx_samples METAR_OUT NEXRAD_OUT [SEED]
//
// METAR_OUT gets about 2 MB of METAR lines of invented stations; NEXRAD_OUT a
// 1600 x 1600 grid of precipitation levels 0..15 (one byte per cell) with
// storm cells of falling intensity around their centres.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMetarLines = 26000;
constexpr int kGridSide = 1600;
constexpr int kStorms = 70;

bool WriteMetars(const char* path, std::mt19937& rng) {
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    std::vector<std::string> stations;
    for (int i = 0; i < 300; ++i) {
        char id[5] = {'K', static_cast<char>('A' + rng() % 26), static_cast<char>('A' + rng() % 26),
                      static_cast<char>('A' + rng() % 26), '\0'};
        stations.emplace_back(id);
    }
    static const char* const kSky[] = {"CLR", "FEW", "SCT", "BKN", "OVC"};
    static const char* const kWeather[] = {"", "", "", " -RA", " RA", " BR", " -SN", " TSRA", " FG", " HZ"};
    for (int i = 0; i < kMetarLines; ++i) {
        const std::string& st = stations[rng() % stations.size()];
        const int day = 1 + static_cast<int>(rng() % 28), hour = static_cast<int>(rng() % 24);
        const int minute = 53;
        const int dir = static_cast<int>(rng() % 36) * 10, speed = static_cast<int>(rng() % 25);
        const int vis = 1 + static_cast<int>(rng() % 10);
        const int temp = static_cast<int>(rng() % 40) - 10, dew = temp - static_cast<int>(rng() % 10);
        const int alt = 2950 + static_cast<int>(rng() % 100);
        const char* sky = kSky[rng() % 5];
        char layer[16] = "";
        if (sky[0] != 'C') snprintf(layer, sizeof layer, "%03d", 5 + static_cast<int>(rng() % 250));
        fprintf(f, "METAR %s %02d%02d%02dZ %03d%02dKT %dSM%s %s%s %s%02d/%s%02d A%04d RMK AO2 SLP%03d\n", st.c_str(),
                day, hour, minute, dir, speed, vis, kWeather[rng() % 10], sky, layer, temp < 0 ? "M" : "",
                std::abs(temp), dew < 0 ? "M" : "", std::abs(dew), alt, static_cast<int>(rng() % 300));
    }
    return fclose(f) == 0;
}

bool WriteGrid(const char* path, std::mt19937& rng) {
    struct Storm {
        double x, y, radius, peak;
    };
    std::vector<Storm> storms;
    std::uniform_real_distribution<double> pos(0, kGridSide), rad(15, 120), peak(4, 15.9);
    for (int i = 0; i < kStorms; ++i) storms.push_back({pos(rng), pos(rng), rad(rng), peak(rng)});
    std::vector<unsigned char> grid(static_cast<size_t>(kGridSide) * kGridSide);
    for (int y = 0; y < kGridSide; ++y) {
        for (int x = 0; x < kGridSide; ++x) {
            double level = 0;
            for (const Storm& s : storms) {
                const double d = std::hypot(x - s.x, y - s.y);
                if (d < s.radius) level = std::max(level, s.peak * (1 - d / s.radius));
            }
            if (level > 0.5) level += static_cast<double>(rng() % 3) - 1;
            grid[static_cast<size_t>(y) * kGridSide + x] =
                static_cast<unsigned char>(std::clamp(static_cast<int>(level), 0, 15));
        }
    }
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = fwrite(grid.data(), 1, grid.size(), f) == grid.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: wx_samples METAR_OUT NEXRAD_OUT [SEED]\n");
        return 2;
    }
    std::mt19937 rng(argc == 4 ? static_cast<unsigned>(strtoul(argv[3], nullptr, 0)) : 20240611u);
    if (!WriteMetars(argv[1], rng) || !WriteGrid(argv[2], rng)) {
        perror("wx_samples");
        return 1;
    }
    return 0;
}
