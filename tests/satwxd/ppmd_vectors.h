// The public PPMd variant I test streams (shared testdata, ppmd/vectors.tsv)
// and helpers that wrap them the way satwxd receives them.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace ppmdtest {

struct Vector {
    std::string id;
    std::vector<uint8_t> stream;    // coded data, no header
    std::vector<uint8_t> original;
    uint32_t size = 0;              // original size as listed
    uint32_t crc = 0;               // its CRC-32 as listed
    unsigned order = 0;
    uint32_t memory = 0;
    unsigned method = 0;
    bool fills = false;             // the model memory fills while coding
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::string s = testsupport::ReadFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Every vector, or none when the test data is absent.
inline std::vector<Vector> LoadVectors() {
    std::vector<Vector> out;
    const std::string dir = testsupport::TestDataDir();
    if (dir.empty()) return out;
    std::ifstream tsv(dir + "/ppmd/vectors.tsv");
    std::string line;
    std::getline(tsv, line);  // column names
    while (std::getline(tsv, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
        if (f.size() < 10) continue;
        Vector v;
        v.id = f[0];
        v.stream = ReadBytes(dir + "/ppmd/" + f[1]);
        v.original = ReadBytes(dir + "/ppmd/" + f[2]);
        v.size = static_cast<uint32_t>(std::stoul(f[3]));
        v.crc = static_cast<uint32_t>(std::stoul(f[4], nullptr, 16));
        v.order = static_cast<unsigned>(std::stoul(f[5]));
        v.memory = static_cast<uint32_t>(std::stoul(f[6]));
        v.method = static_cast<unsigned>(std::stoul(f[7]));
        v.fills = f[9] == "yes";
        out.push_back(std::move(v));
    }
    return out;
}

inline const Vector* Find(const std::vector<Vector>& vs, const std::string& id) {
    for (const Vector& v : vs)
        if (v.id == id) return &v;
    return nullptr;
}

// The stream behind satwxd's 3-byte header: 'I', memory 0 (0x60000 bytes),
// order - 1 and the method in the high nibble.
inline std::vector<uint8_t> WithHeader(const Vector& v, unsigned method) {
    std::vector<uint8_t> out(3 + v.stream.size());
    out[0] = 'I';
    out[1] = 0;
    out[2] = static_cast<uint8_t>((v.order - 1) | (method << 4));
    std::copy(v.stream.begin(), v.stream.end(), out.begin() + 3);
    return out;
}
inline std::vector<uint8_t> WithHeader(const Vector& v) { return WithHeader(v, v.method); }

}  // namespace ppmdtest
