// co_gen: writes the "$PCOG" sentences of a CO and blood-oxygen monitor for
// tools/serial_feed to replay into a port of device kind 24, two lines a
// second (serial_feed --lines=2): each second the CO sentence, then the
// oximeter's H sentence, every fifth second one of CP, CT, SN and SW in its
// place. The CO level ramps from --co-start to --co, then holds.
//
//   co_gen [options] > co.txt
//   --co=PPM          CO level at the end of the ramp (default 80)
//   --co-start=PPM    CO level at the start (default 0)
//   --ramp=S          seconds of the ramp (default 20)
//   --co-alarm=PPM    the CO alarm character is set from this level (default 50)
//   --sensor-fault    the CO sensor reports itself not normal
//   --spo2=N          blood-oxygen saturation, percent (default 97)
//   --hr=N            heart rate, beats per minute (default 72)
//   --spo2-alarm=N    the saturation alarm character is set below N (default 90)
//   --check           the oximeter's "check the data" alarm character is set
//   --seconds=N       length of the scenario (default 60)
//   --out=FILE        write to FILE instead of standard output
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Scenario {
    int co = 80, coStart = 0, ramp = 20, coAlarm = 50;
    bool sensorFault = false;
    int spo2 = 97, hr = 72, spo2Alarm = 90;
    bool check = false;
    int seconds = 60;
    std::string out;
};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// CO: status and alarm characters at 11 and 12, the level in 13..17.
std::string CoSentence(const Scenario& s, int second) {
    const int span = s.ramp > 0 ? s.ramp : 1;
    const int t = second < span ? second : span;
    const int ppm = Clamp(s.coStart + (s.co - s.coStart) * t / span, 0, 99999);
    char b[64];
    snprintf(b, sizeof b, "$PCOG452CO,%c%c%05d", s.sensorFault ? '1' : '0', ppm >= s.coAlarm ? '1' : '0', ppm);
    return b;
}

// H: the source '1' at 6, alarm characters 8..11, the flag at 12, the heart
// rate 13..15, the saturation 16..18, five values 19..33, the text 34..37.
std::string HSentence(const Scenario& s, int second) {
    const bool low = s.spo2 < s.spo2Alarm;
    char b[96];
    snprintf(b, sizeof b, "$PCOGH1,00%c%c%X%03d%03d%03d%03d%03d%03d%03d%-4.4s,0", low ? '1' : '0',
             s.check ? '1' : '0', second & 1, Clamp(s.hr, 0, 999), Clamp(s.spo2, 0, 999), second % 1000, 0, 0, 0,
             0, low ? "LOW" : "OK");
    return b;
}

std::string OtherSentence(int second) {
    char b[64];
    switch ((second / 5) % 4) {
        case 0: snprintf(b, sizeof b, "$PCOG452CP,0%07d", second); break;
        case 1: snprintf(b, sizeof b, "$PCOG452CT,%04d %05d", 21, 450); break;
        case 2: snprintf(b, sizeof b, "$PCOG452SN,00012345"); break;
        default: snprintf(b, sizeof b, "$PCOG452SW,V1.02"); break;
    }
    return b;
}

bool Option(const char* arg, const char* name, int& value) {
    const size_t n = strlen(name);
    if (strncmp(arg, name, n) != 0) return false;
    value = atoi(arg + n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Scenario s;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (Option(a, "--co=", s.co) || Option(a, "--co-start=", s.coStart) || Option(a, "--ramp=", s.ramp) ||
            Option(a, "--co-alarm=", s.coAlarm) || Option(a, "--spo2=", s.spo2) || Option(a, "--hr=", s.hr) ||
            Option(a, "--spo2-alarm=", s.spo2Alarm) || Option(a, "--seconds=", s.seconds))
            continue;
        if (strcmp(a, "--sensor-fault") == 0) {
            s.sensorFault = true;
        } else if (strcmp(a, "--check") == 0) {
            s.check = true;
        } else if (strncmp(a, "--out=", 6) == 0) {
            s.out = a + 6;
        } else {
            fprintf(stderr, "co_gen: unknown option %s (see the head of tools/co_gen.cpp)\n", a);
            return 2;
        }
    }
    FILE* f = s.out.empty() ? stdout : fopen(s.out.c_str(), "w");
    if (f == nullptr) {
        fprintf(stderr, "co_gen: cannot write %s\n", s.out.c_str());
        return 1;
    }
    fprintf(f, "# CO monitor: %d ppm to %d ppm in %d s, SpO2 %d %%, HR %d\n", s.coStart, s.co, s.ramp, s.spo2, s.hr);
    for (int second = 0; second < s.seconds; ++second) {
        fprintf(f, "%s\n", CoSentence(s, second).c_str());
        fprintf(f, "%s\n", (second % 5 == 4 ? OtherSentence(second) : HSentence(s, second)).c_str());
    }
    const bool ok = ferror(f) == 0;
    if (f != stdout && fclose(f) != 0) return 1;
    return ok ? 0 : 1;
}
