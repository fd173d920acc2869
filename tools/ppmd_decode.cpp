// ppmd_decode: decodes PPMd variant I data back to its original, for hand
// checks and the decoding benchmark.
//
//   ppmd_decode [-o OUT] [-n CAPACITY] FILE
//
// FILE is either a ZIP file, whose method-98 (PPMd) and stored entries are
// decoded one after the other, each checked against its CRC-32; or a
// satwxd product stream: the 3-byte header ('I', memory, order and method)
// and the coded data, decoded with up to CAPACITY bytes of output (default
// 256 MB). The output goes to OUT, or to standard output. Unlike satwxd the
// tool takes any model memory the header names (its arena is allocated).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "satwxd/ppmd.h"

namespace {

// Every Buffer holds memory from malloc or aligned_alloc, which must go back through free; the
// default deleter of unique_ptr would call delete on it.
struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// ZIP numbers are little-endian and may sit at odd offsets, so they are put together byte by byte.
// Neither reader checks bounds: the caller must have shown that 2 or 4 bytes are there.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
    // The casts come before the shifts because a byte of 0x80 or more shifted left by 24 would not
    // fit a signed int. The bytes 50 4B 03 04 give 0x04034B50.
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool ReadAll(const char* path, std::vector<uint8_t>* out) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    out->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out->size()) {
        ssize_t n = read(fd, out->data() + got, out->size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // A file that yields fewer bytes than fstat announced leaves the vector cut to what was really
    // read, with no zero padding for the decoder to take as data.
    out->resize(got);
    return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        // A signal that interrupts the write before any byte moved is no failure; data and size
        // are unchanged, so the same write is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The model's heap: its accesses jump all over it, so it is put on huge pages
// where the system gives them (fewer TLB misses).
Buffer ArenaAlloc(uint32_t size) {
    constexpr size_t kHuge = 2u << 20;
    // Rounds up to whole 2 MiB blocks, since aligned_alloc wants a multiple of the alignment: 5
    // MiB becomes 6 MiB, and 6 MiB stays.
    const size_t rounded = (static_cast<size_t>(size) + kHuge - 1) / kHuge * kHuge;
    void* p = aligned_alloc(kHuge, rounded > 0 ? rounded : kHuge);
    // This is advice only, so its result is ignored; a system that refuses it still leaves a
    // usable arena on normal pages.
    if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
    return Buffer(static_cast<uint8_t*>(p));
}

// Decodes raw coded data with the parameters into a buffer of capacity bytes.
int Decode(const PPMD_PARAMS& params, const uint8_t* in, size_t inLen, uint32_t capacity, Buffer* out,
           uint32_t* outLen) {
    Buffer arena = ArenaAlloc(params.memory);
    // malloc(0) may return null, which the next check would take for lack of memory, hence at
    // least one byte.
    out->reset(static_cast<uint8_t*>(malloc(capacity > 0 ? capacity : 1)));
    if (!arena || !*out) return kPpmdNoRoom;
    *outLen = capacity;
    // outLen goes in as the room in the buffer and comes back as the number of bytes decoded. The
    // arena is freed on return, while the output stays with the caller.
    return PPMd_DecodeRaw(params, arena.get(), params.memory, out->get(), outLen, in, inLen);
}

// Every entry of a ZIP file, through its central directory.
int DecodeZip(const std::vector<uint8_t>& zip, int outFd) {
    const size_t n = zip.size();
    size_t eocd = std::string::npos;
    // The end record is 22 bytes plus a comment of up to 65535, so the search runs backwards from
    // the last place it fits. With fewer than 22 bytes the loop condition fails at once.
    for (size_t i = n >= 22 ? n - 22 : 0; i + 22 <= n; --i) {
        if (Le32(&zip[i]) == 0x06054B50) {
            eocd = i;
            break;
        }
        // The test for 0 must come before the decrement: i is unsigned and would wrap, and i + 22
        // would then wrap to 21 and pass the loop condition.
        if (i == 0 || n - i > 22 + 65535) break;
    }
    if (eocd == std::string::npos) {
        fprintf(stderr, "ppmd_decode: no ZIP directory\n");
        return 1;
    }
    const unsigned entries = Le16(&zip[eocd + 10]);
    size_t at = Le32(&zip[eocd + 16]);
    int failures = 0;
    for (unsigned e = 0; e < entries; ++e) {
        // The fixed part of a directory entry is 46 bytes. Checking that first keeps the signature
        // and the field reads below inside the file.
        if (at + 46 > n || Le32(&zip[at]) != 0x02014B50) {
            fprintf(stderr, "ppmd_decode: bad ZIP directory entry %u\n", e);
            return 1;
        }
        const unsigned method = Le16(&zip[at + 10]);
        const uint32_t crc = Le32(&zip[at + 16]);
        const uint32_t packed = Le32(&zip[at + 20]);
        // Both sizes and the CRC come from the directory, because a local header may hold zeros
        // there when the archive was written as a stream.
        const uint32_t size = Le32(&zip[at + 24]);
        const unsigned nameLen = Le16(&zip[at + 28]);
        const size_t local = Le32(&zip[at + 42]);
        const std::string name(reinterpret_cast<const char*>(&zip[at + 46]), std::min<size_t>(nameLen, n - at - 46));
        // Moves on to the next entry before anything can fail, so each continue below resumes
        // there. An 8-byte name with no extra field or comment advances by 54.
        at += 46 + nameLen + Le16(&zip[at + 30]) + Le16(&zip[at + 32]);
        if (local + 30 > n || Le32(&zip[local]) != 0x04034B50) {
            fprintf(stderr, "ppmd_decode: %s: bad local header\n", name.c_str());
            return 1;
        }
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the directory's, so the data offset must use these.
        const size_t data = local + 30 + Le16(&zip[local + 26]) + Le16(&zip[local + 28]);
        // With data > n ruled out first, n - data cannot wrap.
        if (data > n || packed > n - data) {
            fprintf(stderr, "ppmd_decode: %s: data beyond the file\n", name.c_str());
            return 1;
        }
        Buffer out;
        uint32_t outLen = 0;
        const uint8_t* src = zip.data() + data;
        if (method == 0) {
            out.reset(static_cast<uint8_t*>(malloc(packed > 0 ? packed : 1)));
            if (packed > 0) memcpy(out.get(), src, packed);
            outLen = packed;
        } else if (method == 98 && packed >= 2) {
            // The first two bytes of a method-98 entry hold the model parameters, hence the
            // minimum of 2 above. The size from the directory serves as the capacity, so a longer
            // result cannot overrun the buffer.
            const int r = Decode(PPMd_ZipParams(Le16(src)), src + 2, packed - 2, size, &out, &outLen);
            if (r != kPpmdOk) {
                fprintf(stderr, "ppmd_decode: %s: result %d\n", name.c_str(), r);
                ++failures;
                continue;
            }
        } else {
            fprintf(stderr, "ppmd_decode: %s: method %u not decoded\n", name.c_str(), method);
            ++failures;
            continue;
        }
        // Checked before writing, so an entry that fails adds nothing to the output and the good
        // ones follow each other without gaps. For stored entries this also catches a packed
        // length that differs from the size.
        if (outLen != size || crc32(0, out.get(), outLen) != crc) {
            fprintf(stderr, "ppmd_decode: %s: CRC or size mismatch\n", name.c_str());
            ++failures;
            continue;
        }
        if (!WriteAll(outFd, out.get(), outLen)) {
            fprintf(stderr, "ppmd_decode: write failed: %s\n", strerror(errno));
            return 1;
        }
    }
    return failures == 0 ? 0 : 1;
}

int DecodeStream(const std::vector<uint8_t>& in, uint32_t capacity, int outFd) {
    if (in.size() < 3) {
        fprintf(stderr, "ppmd_decode: result %d\n", kPpmdShortHeader);
        return 1;
    }
    if ((in[2] >> 4) > 2) {
        fprintf(stderr, "ppmd_decode: result %d\n", kPpmdBadMethod);
        return 1;
    }
    if (in[0] != 'I') {
        fprintf(stderr, "ppmd_decode: result %d\n", kPpmdNotVariantI);
        return 1;
    }
    // The low half of byte 2 is the order minus one and the high half the method; byte 1 is the
    // memory in MiB minus one, with 0 choosing kPpmdArenaSize. Bytes 15 and 0x15 give 16 MiB,
    // order 6 and method 1.
    const PPMD_PARAMS params{(in[2] & 0x0Fu) + 1u, in[1] == 0 ? kPpmdArenaSize : (in[1] + 1u) << 20,
                             static_cast<unsigned>(in[2] >> 4)};
    Buffer out;
    uint32_t outLen = 0;
    const int r = Decode(params, in.data() + 3, in.size() - 3, capacity, &out, &outLen);
    if (r != kPpmdOk) {
        fprintf(stderr, "ppmd_decode: result %d\n", r);
        return 1;
    }
    return WriteAll(outFd, out.get(), outLen) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* outPath = nullptr;
    // Limits product streams only; ZIP entries are sized from their directory.
    uint32_t capacity = 256u << 20;
    int opt;
    while ((opt = getopt(argc, argv, "o:n:")) != -1) {
        if (opt == 'o') {
            outPath = optarg;
        } else if (opt == 'n') {
            capacity = static_cast<uint32_t>(strtoul(optarg, nullptr, 0));
        } else {
            fprintf(stderr, "usage: ppmd_decode [-o OUT] [-n CAPACITY] FILE\n");
            return 2;
        }
    }
    if (optind + 1 != argc) {
        fprintf(stderr, "usage: ppmd_decode [-o OUT] [-n CAPACITY] FILE\n");
        return 2;
    }
    std::vector<uint8_t> in;
    if (!ReadAll(argv[optind], &in)) {
        fprintf(stderr, "ppmd_decode: cannot read %s: %s\n", argv[optind], strerror(errno));
        return 1;
    }
    int outFd = 1;
    if (outPath != nullptr) {
        // The input is already in memory here, so an unreadable FILE leaves an existing OUT
        // untouched.
        outFd = open(outPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outFd < 0) {
            fprintf(stderr, "ppmd_decode: cannot write %s: %s\n", outPath, strerror(errno));
            return 1;
        }
    }
    // The two formats cannot be confused: a ZIP begins with 'P', a product stream with 'I'.
    const bool zip = in.size() >= 4 && Le32(in.data()) == 0x04034B50;
    const int rc = zip ? DecodeZip(in, outFd) : DecodeStream(in, capacity, outFd);
    // A delayed write error may show only at close, so it turns even a good decode into a failure.
    if (outPath != nullptr && close(outFd) != 0) return 1;
    return rc;
}
