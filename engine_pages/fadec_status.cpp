// What the pilot sees of the FADEC: the HSA and engine-mode lines beside the
// RPM dial, and the FADEC status page in the CHECK part of the screen. Both
// only read G_fadec.
#include <cstdint>
#include <cstdio>

#include "engine/engine.h"
#include "engine_pages/page.h"
#include "grl2/drawtext.h"
#include "ui/screen.h"

// Indexed by the HSA code. The last entry, "---", stands in for codes beyond the table, so a new
// text goes before it and kHsaLast moves with it.
const char* const G_fadecHsaTexts[6] = {"OK", "CAUTION", "WARNING", "DATA LOSS", "OFFLINE", "---"};
const char* const G_fadecEngModeTexts[10] = {"OFFLINE",   "START",     "IDLE",    "LOW POWER", "LOW CRUISE",
                                             "HI CRUISE", "MAX POWER", "TAKEOFF", "OVERSPEED", "---"};
// Row 0 serves kFadecSbc100 and row 1 every other kind. The rows differ only in the text for code
// 0.
const char* const G_fadecMixCalTexts[2][8] = {
    {"STARTUP", "STABILITY", "INITIALIZATION", "CALIBRATE", "COMPLETE", "RESERVED", "EXCEEDED CALIBRATION LIMIT",
     "---"},
    {"OFF", "STABILITY", "INITIALIZATION", "CALIBRATE", "COMPLETE", "RESERVED", "EXCEEDED CALIBRATION LIMIT", "---"},
};

namespace {

// These three are the last indices of the text tables, not their sizes. Each must change together
// with its table, since AtMost relies on them to keep lookups inside the arrays.
constexpr uint32_t kHsaLast = 5;
constexpr uint32_t kEngModeLast = 9;
constexpr uint32_t kMixCalLast = 7;
constexpr uint32_t kEngModeWarnAbove = 7;  // "OVERSPEED" and "---" show yellow
constexpr int kLabelColour = 8;
constexpr int kTextColour = 31;
constexpr int kWarnColour = 14;

// Turns an out-of-range code into the index of "---": engine mode 12 with last 9 gives 9, while 3
// stays 3.
uint32_t AtMost(uint32_t v, uint32_t last) { return v < last ? v : last; }

bool Sbc100() { return G_fadec.kind == kFadecSbc100; }

}  // namespace

const char* FadecHsaText(uint32_t hsa) { return G_fadecHsaTexts[AtMost(hsa, kHsaLast)]; }
const char* FadecEngModeText(uint32_t mode) { return G_fadecEngModeTexts[AtMost(mode, kEngModeLast)]; }
// The kind is a parameter, so the text can be looked up without reading G_fadec.
const char* FadecMixCalText(int32_t kind, uint32_t mode) {
    return G_fadecMixCalTexts[kind == kFadecSbc100 ? 0 : 1][AtMost(mode, kMixCalLast)];
}

// Clamps both codes once and then indexes the tables directly. Without a current frame both start
// at "---", so an old state is not shown as if it were live.
void DrawFadecStatusLines() {
    uint32_t h = kHsaLast, m = kEngModeLast;  // "---" while no frame is current
    if (G_fadec.freshCount > 0) {
        h = AtMost(G_fadec.hsa, kHsaLast);
        m = AtMost(G_fadec.engMode, kEngModeLast);
    }
    // Anchored at the RPM dial's placed layout block and the top of the engine region.
    const float x = static_cast<float>(G_instGauge[RPM].layout[kLbShapes[0]]);
    const float y = static_cast<float>(G_engRegion.y0);
    // Mode 7, "TAKEOFF", keeps the normal colour and mode 8, "OVERSPEED", turns yellow. The "---"
    // of a missing frame is index 9 and turns yellow too.
    const int modeColour = m > kEngModeWarnAbove ? kWarnColour : kTextColour;
    // Layout 1 has room for two lines, the HSA at y and the mode 16 lower. An Sbc100 gets no HSA
    // line, and its mode line keeps the lower place. The other layouts show the mode alone.
    if (G_engLayout == 1) {
        if (!Sbc100()) {
            // The label ends at x and the value starts there, so the pair stays joined whatever
            // the length of the text.
            EngineText(kLabelColour, 17.0f, DT_TEXT_RIGHT, x, y, "FADEC: ");
            EngineText(h == 0 ? kTextColour : kWarnColour, 17.0f, DT_TEXT_LEFT, x, y, "%s", G_fadecHsaTexts[h]);
        }
        EngineText(kLabelColour, 17.0f, DT_TEXT_RIGHT, x, y + 16.0f, "ENG MODE: ");
        EngineText(modeColour, 17.0f, DT_TEXT_LEFT, x, y + 16.0f, "%s", G_fadecEngModeTexts[m]);
    } else {
        EngineText(kLabelColour, 16.0f, DT_TEXT_RIGHT, x, y, "ENG MODE: ");
        EngineText(modeColour, 16.0f, DT_TEXT_LEFT, x, y, "%s", G_fadecEngModeTexts[m]);
    }
}

// Lists the stored fields row by row for the kind of FADEC in use. Unlike the status lines it does
// not look at freshCount.
void DrawFadecStatusPage() {
    const FADEC_STATE& f = G_fadec;
    const float left = static_cast<float>(G_checkRegion.x0);
    EngineText(kWarnColour, 27.0f, DT_TEXT_LEFT, left + 10.0f, 0.0f, "FADEC STATUS AND INFORMATION");
    float y = 48.0f;
    // Shared by all rows. The longest text, a two-digit code with "EXCEEDED CALIBRATION LIMIT",
    // takes 34 characters and fits.
    char value[64];
    // Prints whatever value holds at the time of the call, so each snprintf must come before its
    // row. It then moves y on by 20: the first row is at 48, the second at 68.
    auto row = [&](const char* label) {
        EngineText(kTextColour, 17.0f, DT_TEXT_LEFT, left + 15.0f, y, "%s", label);
        EngineText(kTextColour, 17.0f, DT_TEXT_LEFT, left + 175.0f, y, "%s", value);
        y += 20.0f;
    };
    if (Sbc100()) {
        // The raw code stands beside the clamped text, so an unknown mode 12 reads "0x0c    ---"
        // and can still be identified. The braces in unsigned{} reject a signed field at compile
        // time, which a cast would let through.
        snprintf(value, sizeof value, "0x%02x    %s", unsigned{f.engMode}, FadecEngModeText(f.engMode));
        row("INJ MODE: ");
        snprintf(value, sizeof value, "0x%02x    %s", unsigned{f.mixCalMode}, FadecMixCalText(kFadecSbc100, f.mixCalMode));
        row("MIX CAL MODE: ");
        static constexpr const char* kFaultLabels[6] = {"FAULT BYTE #1: ", "FAULT BYTE #2: ", "FAULT BYTE #3: ",
                                                        "FAULT BYTE #4: ", "FAULT BYTE #5: ", "FAULT BYTE #6: "};
        for (int i = 0; i < 6; ++i) {
            snprintf(value, sizeof value, "0x%02x", unsigned{f.faultBytes[i]});
            row(kFaultLabels[i]);
        }
        snprintf(value, sizeof value, "0x%04x", unsigned{f.checkWord});
        row("MESSAGE CRC: ");
    } else {
        snprintf(value, sizeof value, "0x%02x    %s", unsigned{f.hsa}, FadecHsaText(f.hsa));
        row("HSA: ");
        snprintf(value, sizeof value, "0x%02x    %s", unsigned{f.engMode}, FadecEngModeText(f.engMode));
        row("INJ MODE: ");
        snprintf(value, sizeof value, "0x%02x    %s", unsigned{f.mixCalMode}, FadecMixCalText(kFadecSbc250, f.mixCalMode));
        row("MIX CAL MODE: ");
        snprintf(value, sizeof value, "0x%04x", unsigned{f.ctrlStatus});
        row("CTRL STATUS: ");
        static constexpr const char* kFaultLabels[4] = {"FAULT WORD #1: ", "FAULT WORD #2: ", "FAULT WORD #3: ",
                                                        "FAULT WORD #4: "};
        // Four 16-bit words here against six bytes for the Sbc100. The label array and the loop
        // bound must keep the same length.
        for (int i = 0; i < 4; ++i) {
            snprintf(value, sizeof value, "0x%04x", unsigned{f.faultWords[i]});
            row(kFaultLabels[i]);
        }
    }
}
