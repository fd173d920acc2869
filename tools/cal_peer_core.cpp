/*
 * Builds and checks the text exchanged with the display, without touching the port itself.
 * Outgoing bodies, typed or taken from a reference sequence, become complete lines in Sentence.
 * Incoming bytes pass through TakeLines, then each line through ParseAnswer and ChecksumOk. Both
 * directions share one XOR, taken over the characters between '$' and '*'. The only state kept
 * between calls is the caller's buffer.
 */
#include "tools/cal_peer_core.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace calpeer {

namespace {

unsigned Xor(const std::string& s, size_t from, size_t to) {
    unsigned x = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) x ^= static_cast<unsigned char>(s[i]);
    return x;
}

int Nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The point count goes first, then a SET and REC pair for each point, numbered from 1 although
// values is indexed from 0.
void PointSequence(std::vector<std::string>* out, const char* inst, const std::vector<int>& values) {
    out->push_back(std::string(inst) + ".NUM_CAL_PTS,SET," + std::to_string(values.size()));
    for (size_t n = 1; n <= values.size(); ++n) {
        out->push_back(std::string(inst) + ".DISPLAY_VALUE_" + std::to_string(n) + ",SET," +
                       std::to_string(values[n - 1]));
        out->push_back(std::string(inst) + ".AD_VALUE_" + std::to_string(n) + ",REC,");
    }
}

}  // namespace

std::string Sentence(const std::string& body) {
    std::string s;
    if (!body.empty() && body[0] == '$') {
        // Any old checksum is dropped here; without a '*', find gives npos and substr keeps the
        // whole line. "$AB*7F" becomes "$AB*03", as 0x41 ^ 0x42 is 3.
        const size_t star = body.find('*');
        s = body.substr(0, star);
    } else {
        s = "$QXSCAL," + body;
    }
    char sum[8];
    snprintf(sum, sizeof sum, "*%02X\r\n", Xor(s, 1, s.size()));
    return s + sum;
}

bool ChecksumOk(const std::string& line) {
    const size_t star = line.find('*');
    // Both hex digits must be present; text after them is ignored.
    if (line.empty() || line[0] != '$' || star == std::string::npos || star + 2 >= line.size()) return false;
    const int hi = Nibble(line[star + 1]), lo = Nibble(line[star + 2]);
    return hi >= 0 && lo >= 0 && static_cast<unsigned>(hi << 4 | lo) == Xor(line, 1, star);
}

// A wrong checksum does not make this fail, it only clears checksumOk. On false, out is left
// unchanged.
bool ParseAnswer(const std::string& line, Answer* out) {
    const std::string head = "$QXSCAL,";
    const size_t star = line.find('*');
    if (line.compare(0, head.size(), head) != 0 || star == std::string::npos) return false;
    const std::string body = line.substr(head.size(), star - head.size());
    const size_t val = body.rfind(",VAL,");
    if (val == std::string::npos || val == 0) return false;
    const std::string number = body.substr(val + 5);
    char* end = nullptr;
    errno = 0;
    const long v = strtol(number.c_str(), &end, 10);
    // Rejects an empty number, trailing characters and values out of range for long.
    if (number.empty() || *end != '\0' || errno != 0) return false;
    out->field = body.substr(0, val);
    out->value = v;
    out->checksumOk = ChecksumOk(line);
    return true;
}

std::vector<std::string> ReferenceSequence(const std::string& name) {
    std::vector<std::string> out;
    if (name == "save") {
        for (const char* f : {"ENGINE", "AIRDATA", "SYSTEM", "EGTCHT", "TANKS"}) out.push_back(std::string(f) + ",SAVE,");
    } else if (name == "airspeed") {
        // 1 + 10 + 5 values make the 16 points.
        std::vector<int> v = {0};
        for (int k = 300; k <= 1200; k += 100) v.push_back(k);
        for (int k = 1400; k <= 2200; k += 200) v.push_back(k);
        PointSequence(&out, "AIRSPEED", v);
    } else if (name == "altitude") {
        std::vector<int> v = {-1000, 0, 500, 1000, 1500, 2000};
        for (int k = 3000; k <= 19000; k += 1000) v.push_back(k);
        PointSequence(&out, "ALTITUDE", v);
    }
    // Still empty for an unknown name, which main reports as an error.
    return out;
}

// An unfinished last line stays in buffer until a later read completes it; blank lines are
// returned as empty strings.
std::vector<std::string> TakeLines(std::string* buffer) {
    std::vector<std::string> lines;
    size_t nl;
    while ((nl = buffer->find('\n')) != std::string::npos) {
        std::string line = buffer->substr(0, nl);
        buffer->erase(0, nl + 1);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace calpeer
