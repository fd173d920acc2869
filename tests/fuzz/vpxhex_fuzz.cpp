// The VP-X firmware file and the boot loader's answers. The first byte
// chooses: even, the rest is a HEX file read whole into an image; odd, the
// rest is cut into answer pieces for a command (the second byte picks which)
// and the answer is checked against a small image, as the loader does.
#include <cstdint>
#include <cstring>

#include "tests/fuzz/fuzz_support.h"
#include "vpx/vpx_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    fuzz::Reader in(data, size);
    const uint8_t mode = in.Byte();
    if ((mode & 1) == 0) {
        size_t n = 0;
        const uint8_t* text = in.Rest(&n);
        fuzz::WriteFile("fw.hex", text, n);
        static VPX_IMAGE image;
        if (VPX_LoadHexFile("fw.hex", &image) == 1) {
            // A good file never reaches past the word address's reach.
            if (image.minAddr > image.maxAddr || image.maxAddr >= kVpxWordReach) __builtin_trap();
        }
        return 0;
    }
    VPX_STATE& v = G_Vpx;
    v.bootRxCount = 0;
    v.verifyErrors = in.Byte() % 24;
    const int32_t await = in.Byte() % 10;
    // A small image with a position anywhere around it.
    v.image.maxAddr = v.readback.maxAddr = in.Byte();
    v.image.curAddr = 0;
    v.image.chunk = in.Byte();
    v.readback.curAddr = static_cast<int32_t>(in.Byte()) - 8;
    v.readback.chunk = in.Byte() % 80;
    for (int i = 0; i < 300; ++i) v.image.data[i] = static_cast<uint8_t>(i);
    while (!in.Empty()) {
        const uint8_t piece = in.Byte();
        size_t n = 0;
        const uint8_t* bytes = in.Take(piece, &n);
        uint8_t copy[256];
        std::memcpy(copy, bytes, n);
        VPX_BootRxParse(copy, static_cast<int32_t>(n), 3);
        if (v.bootRxCount < 0 || v.bootRxCount > kVpxBootRxSize - 1) __builtin_trap();
    }
    v.bootAwait = await;
    VPX_BootCheckAnswer();
    if (v.bootRxCount != 0 || v.bootAwait != kVpxAwaitNone) __builtin_trap();
    return 0;
}
