// Weather data messages as the XM receiver's data channel carries them: product
// headers, the message frame with its check value, the escapes of the marker
// bytes and the cut into 0xEA packets. The product generator (wx_products)
// and the tests build their messages with these.
#pragma once
#include <cstdint>
#include <vector>

namespace xmmsg {

using Bytes = std::vector<uint8_t>;

inline void PutLe16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The check value, bit by bit: CRC-16, polynomial 0x1021 most significant
// bit first, start 0xFFFF, complemented.
inline uint16_t Crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ (p[i] << 8));
        for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

// A product: header of headerLen bytes (type, coding, compressed length of
// data), the rest of the header left to the caller, then data.
inline Bytes Product(uint8_t type, uint8_t coding, size_t headerLen, const Bytes& data) {
    Bytes p(headerLen, 0);
    p[0] = type;
    p[1] = coding;
    PutLe32(p, 2, static_cast<uint32_t>(data.size()));
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// METAR (type 5, 22-byte header): decompressed length and product time.
inline Bytes Metar(const Bytes& coded, uint32_t decompressed, uint32_t time = 1718100000) {
    Bytes p = Product(5, 1, 22, coded);
    PutLe32(p, 6, decompressed);
    PutLe32(p, 10, time);
    return p;
}

// TAF (type 42, 22-byte header, laid out as METAR).
inline Bytes Taf(const Bytes& coded, uint32_t decompressed, uint32_t time = 1718100000) {
    Bytes p = Product(42, 1, 22, coded);
    PutLe32(p, 6, decompressed);
    PutLe32(p, 10, time);
    return p;
}

// TFR document (type 35, 14-byte header), laid out as METAR.
inline Bytes Tfr(const Bytes& coded, uint32_t decompressed, uint32_t time = 1718100000) {
    Bytes p = Product(35, 1, 14, coded);
    PutLe32(p, 6, decompressed);
    PutLe32(p, 10, time);
    return p;
}

// NEXRAD or lightning grid header fields (29 or 37 bytes).
inline void Grid(Bytes& p, int32_t latMicro, int32_t lonMicro, uint32_t time, int32_t scaleLatMicro, uint16_t cols,
                 uint16_t rows, uint16_t cellMetres) {
    PutLe32(p, 7, static_cast<uint32_t>(latMicro));
    PutLe32(p, 11, static_cast<uint32_t>(lonMicro));
    PutLe32(p, 15, time);
    PutLe32(p, 19, static_cast<uint32_t>(scaleLatMicro));
    PutLe16(p, 23, cols);
    PutLe16(p, 25, rows);
    PutLe16(p, 27, cellMetres);
}

inline Bytes Nexrad(const Bytes& coded, uint16_t cols, uint16_t rows) {
    Bytes p = Product(1, 1, 29, coded);
    Grid(p, 40000000, -100000000, 1718100000, 40000000, cols, rows, 1000);
    return p;
}

// Winds (type 9, 16-byte header): coding 1 PPMd, other zlib.
inline Bytes Winds(uint8_t coding, const Bytes& coded, uint32_t decompressed, uint8_t levelKft) {
    Bytes p = Product(9, coding, 16, coded);
    PutLe32(p, 6, decompressed);
    p[15] = levelKft;
    return p;
}

// Lightning coded with zlib, run lengths and 2-bit codes (37-byte header).
inline Bytes Lightning0(const Bytes& deflated, uint32_t inflated, uint32_t expanded, uint16_t cols, uint16_t rows) {
    Bytes p = Product(6, 0, 37, deflated);
    Grid(p, 0, 0, 1718100000, 0, cols, rows, 1000);
    PutLe32(p, 29, inflated);
    PutLe32(p, 33, expanded);
    return p;
}

// The message frame: marker, length L (16 bits, or 0xFFFF and 32 bits), the
// product and the check value over bytes 0..L-2 in bytes L-1 and L.
inline Bytes Message(const Bytes& product, bool longLength = false) {
    Bytes m = {0xAB, 0xCD, 0, 0};
    uint32_t len;
    if (longLength) {
        m.resize(8);
        len = static_cast<uint32_t>(product.size()) + 9;
        PutLe16(m, 2, 0xFFFF);
        PutLe32(m, 4, len);
    } else {
        len = static_cast<uint32_t>(product.size()) + 5;
        PutLe16(m, 2, static_cast<uint16_t>(len));
    }
    m.insert(m.end(), product.begin(), product.end());
    const uint16_t crc = Crc16(m.data(), len - 1);
    m.push_back(static_cast<uint8_t>(crc >> 8));
    m.push_back(static_cast<uint8_t>(crc));
    return m;
}

// On the wire: everything after the marker escaped (0xAB 0xCD as 0xAB 0xCC
// 0x01, 0xAB 0xCC as 0xAB 0xCC 0x00).
inline Bytes Escape(const Bytes& message) {
    Bytes out(message.begin(), message.begin() + 2);
    for (size_t i = 2; i < message.size(); ++i) {
        if (message[i] == 0xAB && i + 1 < message.size() && (message[i + 1] == 0xCD || message[i + 1] == 0xCC)) {
            out.push_back(0xAB);
            out.push_back(0xCC);
            out.push_back(message[i + 1] == 0xCD ? 1 : 0);
            ++i;
        } else {
            out.push_back(message[i]);
        }
    }
    return out;
}

// Cuts the bytes into packets of about size bytes, never inside a marker or
// an escape (each must arrive within one packet).
inline std::vector<Bytes> Packets(const Bytes& bytes, size_t size) {
    std::vector<Bytes> out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = at + size < bytes.size() ? at + size : bytes.size();
        while (end < bytes.size() && (bytes[end - 1] == 0xAB || (end >= 2 && bytes[end - 2] == 0xAB))) ++end;
        out.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
        at = end;
    }
    return out;
}

}  // namespace xmmsg
