// sound_gen: the 20 sound files of the display as short WAV tones of our own
// (16-bit mono PCM, 22050 Hz), each its own pitch and rhythm, so that the
// alerts can be told apart by ear. No recorded voice.
//
//   sound_gen DIR     writes DIR/AMPS.QSW .. DIR/APENGAGE.QSW
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

// File name, base pitch in Hz, number of beeps.
struct Tone {
    const char* file;
    double hz;
    int beeps;
};
constexpr Tone kTones[] = {
    {"AMPS", 523.3, 2},     {"ANGLE", 1046.5, 4},   {"CANOPY", 392.0, 3},   {"CHT", 587.3, 2},
    {"EGT", 659.3, 2},      {"FUELCOMP", 698.5, 3}, {"FUELPSI", 784.0, 2},  {"FUELTANK", 440.0, 3},
    {"MANIFOLD", 493.9, 2}, {"OILPSI", 880.0, 2},   {"OILTEMP", 830.6, 3},  {"RPM", 987.8, 2},
    {"VOLTS", 370.0, 3},    {"BEEP", 1000.0, 1},    {"MINIMUMS", 622.3, 2}, {"ALTITUDE", 554.4, 3},
    {"TIMER", 740.0, 4},    {"GEAR", 329.6, 4},     {"APDISENGAGE", 466.2, 3}, {"APENGAGE", 932.3, 1},
};
static_assert(sizeof kTones / sizeof kTones[0] == 20);

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

std::vector<int16_t> Samples(const Tone& t) {
    std::vector<int16_t> s;
    const int beep = kRate * 12 / 100, gap = kRate * 6 / 100;
    for (int n = 0; n < t.beeps; ++n) {
        // Each beep a little higher than the one before, soft edges.
        const double hz = t.hz * (1.0 + 0.06 * n);
        for (int i = 0; i < beep; ++i) {
            const double edge = std::fmin(1.0, std::fmin(i, beep - i) / (kRate * 0.005));
            s.push_back(static_cast<int16_t>(9000.0 * edge * std::sin(2.0 * M_PI * hz * i / kRate)));
        }
        s.insert(s.end(), static_cast<size_t>(gap), 0);
    }
    return s;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& s) {
    std::vector<uint8_t> b;
    const uint32_t data = static_cast<uint32_t>(s.size() * 2);
    for (char c : std::string("RIFF")) b.push_back(static_cast<uint8_t>(c));
    Put32(b, 36 + data);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, kRate);
    Put32(b, kRate * 2);
    Put16(b, 2);
    Put16(b, 16);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    Put32(b, data);
    for (int16_t v : s) Put16(b, static_cast<uint16_t>(v));
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: sound_gen DIR\n");
        return 2;
    }
    for (const Tone& t : kTones) {
        const std::string path = std::string(argv[1]) + "/" + t.file + ".QSW";
        if (!WriteWav(path, Samples(t))) {
            fprintf(stderr, "sound_gen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
