// The frames of the front-panel I/O processor (ButIO): key and knob packets,
// analog groups, pulse records. The input is a sequence of frames, each one
// led by two bytes: the first chooses its length (the short frame, the long
// one, or another length the link could hand over), the second the ticks
// since the previous frame. A frame the input runs out in is filled with zeros.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/nvram.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "tests/fuzz/fuzz_support.h"
#include "ui/knobs.h"

namespace {

// The records the frames write, as they were before the first input.
struct Records {
    int32_t keyEvent, buttonBits;
    uint16_t buttonMask;
    KNOB knobRight, knobLeft;
    FUEL_FLOW_STATE fuelFlow;
    INST_VALUE fuelComp;
};

void Save(Records* r) {
    r->keyEvent = G_keyEvent;
    r->buttonBits = G_buttonBits;
    r->buttonMask = G_buttonMask;
    std::memcpy(&r->knobRight, &G_knobRight, sizeof r->knobRight);
    std::memcpy(&r->knobLeft, &G_knobLeft, sizeof r->knobLeft);
    std::memcpy(&r->fuelFlow, &G_fuelFlow, sizeof r->fuelFlow);
    std::memcpy(&r->fuelComp, &G_instValue[FUEL_COMP], sizeof r->fuelComp);
}

void Restore(const Records& r) {
    G_keyEvent = r.keyEvent;
    G_buttonBits = r.buttonBits;
    G_buttonMask = r.buttonMask;
    std::memcpy(&G_knobRight, &r.knobRight, sizeof r.knobRight);
    std::memcpy(&G_knobLeft, &r.knobLeft, sizeof r.knobLeft);
    std::memcpy(&G_fuelFlow, &r.fuelFlow, sizeof r.fuelFlow);
    std::memcpy(&G_instValue[FUEL_COMP], &r.fuelComp, sizeof r.fuelComp);
    std::memset(&G_iopStats, 0, sizeof G_iopStats);
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    InitAnalogChannels();
}

size_t FrameLength(uint8_t choice, uint8_t extra) {
    switch (choice & 3) {
        case 0: return kIopFrameSize;
        case 1: return kIopFrameLongSize;
        case 2: return kIopFrameSize + extra;  // between the two, or past the long one
        default: return static_cast<size_t>(extra) * 2;  // short of a frame
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    static Records initial;
    static bool saved = false;
    if (!saved) {
        Save(&initial);
        saved = true;
    }
    Restore(initial);
    TickUseManualClock(100000);

    fuzz::Reader in(data, size);
    // The panel model decides how the knob bits of a key packet read.
    G_NVRam.systemType = in.Byte() % 5;
    while (!in.Empty()) {
        const uint8_t choice = in.Byte();
        const size_t length = FrameLength(choice, in.Byte());
        TickAdvanceManual(static_cast<uint32_t>(in.Byte()) << (choice >> 4));
        // A frame of exactly its length, so that a read past it is seen.
        const std::unique_ptr<uint8_t[]> frame(new uint8_t[length > 0 ? length : 1]());
        size_t got = 0;
        const uint8_t* bytes = in.Take(length, &got);
        if (got > 0) std::memcpy(frame.get(), bytes, got);
        ButIO(frame.get(), static_cast<int32_t>(length));
    }
    return 0;
}
