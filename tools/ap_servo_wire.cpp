// The servo computer's sentences: building its status, reading the display's
// requests (see ap_servo_wire.h for the format).
#include "tools/ap_servo_wire.h"

#include <cstdio>

namespace apwire {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr size_t kFieldMax = 19;

// The sentence without its line end.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

// "$<body>*HH" with HH the body's exclusive-or; false for anything else.
bool Checked(std::string_view s, std::string_view* body) {
    if (s.size() < 4 || s.front() != '$' || s[s.size() - 3] != '*') return false;
    const std::string_view b = s.substr(1, s.size() - 4);
    if (b.find('*') != std::string_view::npos) return false;
    const uint8_t x = Xor(b);
    if (s[s.size() - 2] != kHex[x >> 4] || s[s.size() - 1] != kHex[x & 0x0F]) return false;
    *body = b;
    return true;
}

}  // namespace

uint8_t Xor(std::string_view body) {
    uint8_t x = 0;
    for (const char c : body) x = static_cast<uint8_t>(x ^ static_cast<uint8_t>(c));
    return x;
}

size_t StatusSentence(char* out, size_t size, int mode, std::string_view trim, bool corruptChecksum) {
    if (trim.size() > kFieldMax || mode < 0 || mode > 9) return 0;
    char body[48];
    const int b = std::snprintf(body, sizeof body, "PTFSA,%d,%.*s,0,0,0,0", mode, static_cast<int>(trim.size()),
                                trim.data());
    if (b <= 0 || static_cast<size_t>(b) >= sizeof body) return 0;
    uint8_t x = Xor(std::string_view(body, static_cast<size_t>(b)));
    if (corruptChecksum) x ^= 0x01;
    const int n = std::snprintf(out, size, "$%s*%c%c\r\n", body, kHex[x >> 4], kHex[x & 0x0F]);
    return n > 0 && static_cast<size_t>(n) < size ? static_cast<size_t>(n) : 0;
}

Line ReadLine(std::string_view line) {
    const std::string_view s = Trimmed(line);
    if (s.empty() || s.front() != '$') return Line::kOther;
    const std::string_view name = s.substr(1, s.find_first_of(",*") - 1);
    if (name == "GPRMC") return Line::kRmc;
    if (name != "PTFSB") return Line::kOther;
    std::string_view body;
    if (!Checked(s, &body)) return Line::kBadRequest;
    if (body == "PTFSB,1") return Line::kEngage;
    if (body == "PTFSB,0") return Line::kDisengage;
    return Line::kBadRequest;
}

}  // namespace apwire
