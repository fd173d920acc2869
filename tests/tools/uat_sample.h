// The uplink payloads of the shared dump978 capture ("+" lines of 864 hex
// digits, gzip), for the tests of the FIS-B stand-in.
#pragma once
#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/uat/uplink.h"

namespace uatsample {

inline std::string Dir() { return testsupport::TestDataDir() + "/fisb"; }

// True when the capture and its reference files are there.
inline bool Present() {
    return !testsupport::TestDataDir().empty() && testsupport::Exists(Dir() + "/dump978-sample-data.txt.gz") &&
           testsupport::Exists(Dir() + "/dump978-sample-data.uplink-summary.txt") &&
           testsupport::Exists(Dir() + "/dump978-sample-data.first5-decoded.txt");
}

inline std::vector<std::vector<uint8_t>> Payloads() {
    std::vector<std::vector<uint8_t>> out;
    gzFile f = gzopen((Dir() + "/dump978-sample-data.txt.gz").c_str(), "rb");
    if (f == nullptr) return out;
    char line[2048];
    while (gzgets(f, line, sizeof line) != nullptr) {
        if (line[0] != '+') continue;
        std::vector<uint8_t> p;
        for (size_t i = 1; p.size() < kUatUplinkPayload && std::isxdigit(static_cast<unsigned char>(line[i])) &&
                           std::isxdigit(static_cast<unsigned char>(line[i + 1]));
             i += 2)
            p.push_back(static_cast<uint8_t>(std::stoi(std::string(line + i, 2), nullptr, 16)));
        if (p.size() == kUatUplinkPayload) out.push_back(p);
    }
    gzclose(f);
    return out;
}

}  // namespace uatsample
