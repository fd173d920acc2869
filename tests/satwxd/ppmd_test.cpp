// PPMd variant I decoder: the public streams decode bit for bit, the header
// and the result codes behave as satwxd relies on, the arena is cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/crc.h"
#include "satwxd/ppmd.h"
#include "tests/satwxd/ppmd_vectors.h"

using ppmdtest::Vector;

namespace {

bool ArenaClear() {
    return std::all_of(std::begin(G_ppmdArena), std::end(G_ppmdArena), [](uint8_t b) { return b == 0; });
}

// Decodes through PPMd_uncompress with room for exactly the original.
int Uncompress(const std::vector<uint8_t>& in, uint32_t capacity, std::vector<uint8_t>* out, uint32_t* len) {
    out->assign(capacity + 16, 0xEE);
    *len = capacity;
    return PPMd_uncompress(out->data(), len, in.data(), static_cast<uint32_t>(in.size()));
}

class PpmdVectors : public ::testing::Test {
protected:
    void SetUp() override {
        vectors_ = ppmdtest::LoadVectors();
        if (vectors_.empty()) GTEST_SKIP() << "public test data (ppmd/) not found";
    }
    std::vector<Vector> vectors_;
};

}  // namespace

// Every stream that a 393216-byte model decodes (all the 384 KB ones, and the
// 1 MB ones that never fill even that much) goes through the satwxd header.
TEST_F(PpmdVectors, DecodeThroughTheHeaderToTheOriginal) {
    int decoded = 0;
    for (const Vector& v : vectors_) {
        if (v.memory != kPpmdArenaSize && v.fills) continue;
        SCOPED_TRACE(v.id);
        std::vector<uint8_t> out;
        uint32_t len = 0;
        ASSERT_EQ(Uncompress(ppmdtest::WithHeader(v), v.size, &out, &len), kPpmdOk);
        ASSERT_EQ(len, v.size);
        EXPECT_EQ(CalcCrc32(out.data(), len), v.crc);
        EXPECT_TRUE(std::equal(v.original.begin(), v.original.end(), out.begin()));
        EXPECT_EQ(out[len], 0xEE) << "nothing written past the decoded length";
        EXPECT_TRUE(ArenaClear());
        ++decoded;
    }
    EXPECT_EQ(decoded, 12);
}

// The streams that fill a 1 MB model decode only with exactly that memory.
TEST_F(PpmdVectors, OneMegabyteStreamsThroughTheCore) {
    std::vector<uint8_t> arena(1u << 20);
    for (const char* id : {"s13", "s14"}) {
        const Vector* v = ppmdtest::Find(vectors_, id);
        ASSERT_NE(v, nullptr);
        SCOPED_TRACE(id);
        ASSERT_EQ(v->memory, 1u << 20);
        std::vector<uint8_t> out(v->size);
        uint32_t len = v->size;
        const PPMD_PARAMS params{v->order, v->memory, v->method};
        ASSERT_EQ(PPMd_DecodeRaw(params, arena.data(), arena.size(), out.data(), &len, v->stream.data(),
                                 v->stream.size()),
                  kPpmdOk);
        ASSERT_EQ(len, v->size);
        EXPECT_EQ(CalcCrc32(out.data(), len), v->crc);
        // The 384 KB arena of satwxd is refused before anything is decoded.
        uint32_t small = v->size;
        EXPECT_EQ(PPMd_DecodeRaw(params, G_ppmdArena, sizeof G_ppmdArena, out.data(), &small, v->stream.data(),
                                 v->stream.size()),
                  kPpmdNoRoom);
    }
}

// The restoration method changes the output only once the model is full, so
// freezing decodes every stream that never fills it alike.
TEST_F(PpmdVectors, FreezeDecodesTheStreamsThatNeverFill) {
    int decoded = 0;
    for (const Vector& v : vectors_) {
        if (v.fills) continue;
        SCOPED_TRACE(v.id);
        std::vector<uint8_t> out;
        uint32_t len = 0;
        ASSERT_EQ(Uncompress(ppmdtest::WithHeader(v, 2), v.size, &out, &len), kPpmdOk);
        ASSERT_EQ(len, v.size);
        EXPECT_EQ(CalcCrc32(out.data(), len), v.crc);
        ++decoded;
    }
    EXPECT_EQ(decoded, 10);
}

// A model that fills under freezing keeps decoding without a fault; the
// stream was made for another method, so only the bounds are checked.
TEST_F(PpmdVectors, FreezingAFullModelStaysInBounds) {
    for (const char* id : {"s07", "s10"}) {
        const Vector* v = ppmdtest::Find(vectors_, id);
        ASSERT_NE(v, nullptr);
        std::vector<uint8_t> out;
        uint32_t len = 0;
        const int r = Uncompress(ppmdtest::WithHeader(*v, 2), v->size, &out, &len);
        EXPECT_TRUE(r == kPpmdOk || r == kPpmdNoRoom || r == kPpmdInputEnded) << id << " " << r;
        EXPECT_TRUE(ArenaClear());
    }
}

TEST_F(PpmdVectors, TooSmallACapacityGives7AndKeepsTheLength) {
    const Vector* v = ppmdtest::Find(vectors_, "s05");
    ASSERT_NE(v, nullptr);
    std::vector<uint8_t> out;
    uint32_t len = 0;
    ASSERT_EQ(Uncompress(ppmdtest::WithHeader(*v), v->size - 1, &out, &len), kPpmdNoRoom);
    EXPECT_EQ(len, v->size - 1);
    EXPECT_EQ(out[v->size - 1], 0xEE) << "no byte beyond the capacity";
    EXPECT_TRUE(ArenaClear());
}

TEST_F(PpmdVectors, ACutStreamGives8) {
    const Vector* v = ppmdtest::Find(vectors_, "s06");
    ASSERT_NE(v, nullptr);
    const std::vector<uint8_t> whole = ppmdtest::WithHeader(*v);
    for (size_t cut : {size_t{3}, size_t{5}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        std::vector<uint8_t> in(whole.begin(), whole.begin() + static_cast<long>(cut));
        std::vector<uint8_t> out;
        uint32_t len = 0;
        EXPECT_EQ(Uncompress(in, v->size, &out, &len), kPpmdInputEnded);
        EXPECT_EQ(len, v->size);
        EXPECT_TRUE(ArenaClear());
    }
}

// The arena is cleared between calls: a second decoding, after a different
// stream has filled the model, gives the same bytes.
TEST_F(PpmdVectors, OneBufferDecodedTwiceAlike) {
    const Vector* a = ppmdtest::Find(vectors_, "s10");
    const Vector* b = ppmdtest::Find(vectors_, "s07");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::vector<uint8_t> first, other, second;
    uint32_t len1 = 0, len2 = 0, lenOther = 0;
    ASSERT_EQ(Uncompress(ppmdtest::WithHeader(*a), a->size, &first, &len1), kPpmdOk);
    ASSERT_EQ(Uncompress(ppmdtest::WithHeader(*b), b->size, &other, &lenOther), kPpmdOk);
    ASSERT_EQ(Uncompress(ppmdtest::WithHeader(*a), a->size, &second, &len2), kPpmdOk);
    EXPECT_EQ(len1, len2);
    EXPECT_EQ(first, second);
}

// Damaged public streams (fixed seed, a bounded number per stream): every
// result is one of the codes, the length stays unless the call succeeds, no
// byte is written past the capacity and the arena is left cleared.
TEST_F(PpmdVectors, DamagedStreamsStayInBounds) {
    std::mt19937 rng(10120);
    int tried = 0;
    for (const Vector& v : vectors_) {
        if (v.memory != kPpmdArenaSize && v.fills) continue;
        const std::vector<uint8_t> whole = ppmdtest::WithHeader(v);
        for (int i = 0; i < 40; ++i) {
            std::vector<uint8_t> in = whole;
            const int edits = 1 + static_cast<int>(rng() % 4);
            for (int e = 0; e < edits && in.size() > 3; ++e) {
                const size_t at = 3 + rng() % (in.size() - 3);
                switch (rng() % 3) {
                    case 0: in[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
                    case 1: in[at] = static_cast<uint8_t>(rng()); break;
                    default: in.erase(in.begin() + static_cast<long>(at)); break;
                }
            }
            const uint32_t capacity = v.size + 8;
            std::vector<uint8_t> out(capacity + 16, 0xEE);
            uint32_t len = capacity;
            const int r = PPMd_uncompress(out.data(), &len, in.data(), static_cast<uint32_t>(in.size()));
            ASSERT_TRUE(r == kPpmdOk || r == kPpmdNoRoom || r == kPpmdInputEnded) << v.id << " " << r;
            if (r != kPpmdOk) {
                EXPECT_EQ(len, capacity);
            }
            EXPECT_LE(len, capacity);
            EXPECT_TRUE(std::all_of(out.begin() + capacity, out.end(), [](uint8_t b) { return b == 0xEE; }));
            ++tried;
        }
        EXPECT_TRUE(ArenaClear());
    }
    EXPECT_EQ(tried, 12 * 40);
}

// Header checks in their order: length, method, signature, memory.
TEST(Ppmd, HeaderEdgeCases) {
    struct Case {
        std::vector<uint8_t> in;
        int result;
    };
    const Case cases[] = {
        {{}, kPpmdShortHeader},
        {{'I', 0}, kPpmdShortHeader},
        {{'I', 0, 0x30}, kPpmdBadMethod},
        {{'X', 0, 0x35}, kPpmdBadMethod},  // the method is tested before the signature
        {{'X', 0, 0x03}, kPpmdNotVariantI},
        {{'I', 1, 0x03}, kPpmdNoRoom},     // 2 MB asked
        {{'I', 255, 0x23, 1, 2, 3}, kPpmdNoRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        uint8_t out[8] = {};
        uint32_t len = sizeof out;
        // An empty input is given as a null pointer too.
        const uint8_t* in = c.in.empty() ? nullptr : c.in.data();
        EXPECT_EQ(PPMd_uncompress(out, &len, in, static_cast<uint32_t>(c.in.size())), c.result);
        EXPECT_EQ(len, sizeof out);
        EXPECT_TRUE(ArenaClear());
    }
}

// The core's own parameter checks, for streams the header cannot name.
TEST(Ppmd, CoreParameterCodes) {
    struct Case {
        PPMD_PARAMS params;
        size_t arenaSize;
        int result;
    };
    const Case cases[] = {
        {{6, kPpmdMaxMemory + 4, 0}, ~size_t{0}, kPpmdMemoryTooLarge},
        {{6, 1000, 0}, 4096, kPpmdMemoryTooSmall},
        {{6, 4098, 0}, 8192, kPpmdMemoryTooSmall},  // not a multiple of 4
        {{0, 4096, 0}, 4096, kPpmdOrderTooSmall},
        {{17, 4096, 0}, 4096, kPpmdOrderTooLarge},
        {{6, 4096, 3}, 4096, kPpmdBadMethod},
        {{6, 8192, 0}, 4096, kPpmdNoRoom},
    };
    std::vector<uint8_t> arena(8192);
    const uint8_t in[8] = {};
    for (const Case& c : cases) {
        uint8_t out[4];
        uint32_t len = sizeof out;
        // The sizes are refused before the arena is touched.
        EXPECT_EQ(PPMd_DecodeRaw(c.params, arena.data(), c.arenaSize, out, &len, in, sizeof in), c.result)
            << c.params.order << " " << c.params.memory << " " << c.params.method;
        EXPECT_EQ(len, sizeof out);
    }
}

TEST(Ppmd, ZipParameterWord) {
    const PPMD_PARAMS p = PPMd_ZipParams(0x100F);
    EXPECT_EQ(p.order, 16u);
    EXPECT_EQ(p.memory, 1u << 20);
    EXPECT_EQ(p.method, 1u);
    const PPMD_PARAMS q = PPMd_ZipParams(0x0FF1);
    EXPECT_EQ(q.order, 2u);
    EXPECT_EQ(q.memory, 256u << 20);
    EXPECT_EQ(q.method, 0u);
}
