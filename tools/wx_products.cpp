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
// All messages go, escaped, into one file, followed by a start marker so that
// satwxd checks the last one at once.
//
//   wx_products --out=FILE [--metar=FILE] [--taf=FILE] [--grib=FILE]
//               [--pair=N] [--level=KFT] [--tfr=LAT,LON] [--tfr-xml=FILE]
//               [--time=T] [--encoder=SCRIPT]
//
// --time: the text products' time, the TFRs' "now" (seconds since 1970, default now).
// --encoder: the PPMd coder (tools/ppmd_encode.py of the source tree), run by
// /usr/bin/python3.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
            "                   [--tfr=LAT,LON] [--tfr-xml=FILE] [--time=T] [--encoder=SCRIPT]\n");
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

}  // namespace

int main(int argc, char** argv) {
    std::string out, metar, taf, grib, tfrXml, encoder = PPMD_ENCODE_SCRIPT;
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
        else if (a.rfind("--level=", 0) == 0) level = atoi(value("--level=").c_str());
        else if (a.rfind("--time=", 0) == 0) when = static_cast<uint32_t>(strtoul(value("--time=").c_str(), nullptr, 10));
        else if (a.rfind("--encoder=", 0) == 0) encoder = value("--encoder=");
        else if (a.rfind("--tfr=", 0) == 0) tfr = sscanf(value("--tfr=").c_str(), "%lf,%lf", &tfrLat, &tfrLon) == 2;
        else if (a.rfind("--tfr-xml=", 0) == 0) tfrXml = value("--tfr-xml=");
        else return Usage();
    }
    if (out.empty() || (metar.empty() && taf.empty() && grib.empty() && !tfr) || level < 0 || level > 42 ||
        level % 3 != 0 || (!tfrXml.empty() && !tfr))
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
    stream.push_back(0xAB);
    stream.push_back(0xCD);
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    return f ? 0 : 1;
}
