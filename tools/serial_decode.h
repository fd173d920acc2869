// Decoders of what the display sends its output peers, for serial_feed
// --decode: the altitude encoder sentences (kinds 3, 15, 16, 17, 18, 30, 34)
// and the 73-byte EFIS data packet (kind 6). Each takes the bytes read so far,
// consumes what it decoded and appends one text line per sentence or packet.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace serialdecode {

// One altitude sentence ending in CR (the CR not included): "altitude 5000 ft"
// and, for the checksummed forms, " sum 1A ok" or " sum 1B bad (1A)";
// "unknown: ..." for anything else.
inline std::string DecodeAltitudeLine(const std::string& line) {
    char text[160];
    if (line.size() == 9 && line.compare(0, 4, "ALT ") == 0) {
        int a = 0;
        if (sscanf(line.c_str() + 4, "%d", &a) == 1) {
            snprintf(text, sizeof text, "ALT altitude %d ft", a);
            return text;
        }
    }
    if (line.size() == 16 && (line.compare(0, 4, "RMS ") == 0 || line.compare(0, 4, "#AL ") == 0 ||
                              line.compare(0, 4, "$MGL") == 0) &&
        line.compare(10, 4, "T+25") == 0 && (line[4] == '+' || line[4] == '-')) {
        unsigned sum = 0;
        for (int i = 0; i < 14; ++i) sum += static_cast<uint8_t>(line[static_cast<size_t>(i)]);
        char want[3];
        snprintf(want, sizeof want, "%X%X", (sum >> 4) & 0xF, sum & 0xF);
        const int mag = atoi(line.substr(5, 5).c_str());
        const std::string head = line.substr(0, line[3] == ' ' ? 3 : 4);
        snprintf(text, sizeof text, "%s altitude %d ft sum %s ", head.c_str(), line[4] == '-' ? -mag : mag,
                 line.substr(14, 2).c_str());
        return text + (line.compare(14, 2, want) == 0 ? std::string("ok") : "bad (" + std::string(want) + ")");
    }
    return "unknown: " + line;
}

inline void DecodeAltitude(std::string& buffer, std::string& out) {
    for (size_t cr = buffer.find('\r'); cr != std::string::npos; cr = buffer.find('\r')) {
        std::string line = buffer.substr(0, cr);
        buffer.erase(0, cr + 1);
        while (!line.empty() && (line[0] == '\n' || line[0] == '\0')) line.erase(0, 1);
        if (!line.empty()) out += DecodeAltitudeLine(line) + "\n";
    }
    if (buffer.size() > 4096) buffer.clear();  // no CR in sight: noise
}

constexpr size_t kEfisPacketBytes = 73;

inline int Word(const uint8_t* p) { return (p[0] << 8) | p[1]; }
inline int SignedWord(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(Word(p))); }
// The packet's signed byte code: 0x80 is 0, 0x81..0xFF are -127..-1.
inline int ByteCode(uint8_t b) { return b == 0x80 ? 0 : b > 0x80 ? b - 256 : b; }

// One packet (73 bytes from the sync) as a line of its values.
inline std::string DecodeEfisPacket(const uint8_t* p) {
    unsigned sum = 0;
    for (size_t i = 3; i < kEfisPacketBytes - 1; ++i) sum += p[i];
    const uint8_t want = static_cast<uint8_t>(~sum);
    char text[512];
    int n = snprintf(text, sizeof text, "EFIS rpm %d cht", Word(p + 3) * 10);
    for (int i = 0; i < 6; ++i)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), " %d", Word(p + 5 + 2 * i));
    n += snprintf(text + n, sizeof text - static_cast<size_t>(n), " egt");
    for (int i = 0; i < 6; ++i)
        n += snprintf(text + n, sizeof text - static_cast<size_t>(n), " %d", Word(p + 17 + 2 * i));
    snprintf(text + n, sizeof text - static_cast<size_t>(n),
             " tit %d %d ias %d kt alt %d ft volts %d ff %d sensor %d carb %d vs %d fpm oat %d oil %d/%d"
             " map %d tanks %d %d fuelpsi %d hobbs %d fuelcomp %d time %02d:%02d:%02d baro %.2f marker %c sum %02X %s",
             Word(p + 29), Word(p + 31), Word(p + 33), SignedWord(p + 35) * 10, Word(p + 37), Word(p + 39), p[41],
             ByteCode(p[42]), static_cast<int8_t>(p[43]) * 100, ByteCode(p[44]), Word(p + 45), p[47], Word(p + 48),
             Word(p + 50), Word(p + 52), Word(p + 54), Word(p + 58), Word(p + 60), p[62], p[63], p[64],
             SignedWord(p + 67) / 100.0, p[71], p[72], p[72] == want ? "ok" : "bad");
    return text;
}

inline void DecodeEfis(std::string& buffer, std::string& out) {
    const std::string sync("\xFE\xFF\xFE", 3);
    for (;;) {
        const size_t at = buffer.find(sync);
        if (at == std::string::npos) {
            if (buffer.size() > 2) buffer.erase(0, buffer.size() - 2);  // keep a sync's start
            return;
        }
        if (at > 0) {
            out += "skipped " + std::to_string(at) + " bytes\n";
            buffer.erase(0, at);
        }
        if (buffer.size() < kEfisPacketBytes) return;
        out += DecodeEfisPacket(reinterpret_cast<const uint8_t*>(buffer.data())) + "\n";
        buffer.erase(0, kEfisPacketBytes);
    }
}

}  // namespace serialdecode
