// The magnetometer alignment page (page 17) for the 'UU'-packet AHRS: fixed
// command packets for leveling and the iron calibration; the unit's
// acknowledgements ("SF", "WC", "CD", "CB") advance the step from the driver.
// The pilot's softkey (the key router) starts the page, starts the taxi at
// step 9 and restarts from step 12. There is no time-out: the page waits for
// the unit as long as the pilot does.
#include <cstdio>

#include "attitude/ahrs_drivers.h"
#include "attitude/uu_ahrs.h"
#include "attitude_pages/mag_align.h"
#include "core/clock.h"
#include "core/gpio.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"
#include "grl2/lists.h"
#include "ui/softkeys.h"

// "SF": one field, id 0x0017 (then 0x0018), value 0.
const uint8_t kUuLevel1[12] = {0x55, 0x55, 0x53, 0x46, 0x05, 0x01, 0x00, 0x17, 0x00, 0x00, 0xB1, 0x42};
const uint8_t kUuLevel2[12] = {0x55, 0x55, 0x53, 0x46, 0x05, 0x01, 0x00, 0x18, 0x00, 0x00, 0x9D, 0x73};
// "WC": 0x000C starts the iron calibration, 0x000E ends it.
const uint8_t kUuCalStart[9] = {0x55, 0x55, 0x57, 0x43, 0x02, 0x00, 0x0C, 0xD9, 0x84};
const uint8_t kUuCalEnd[9] = {0x55, 0x55, 0x57, 0x43, 0x02, 0x00, 0x0E, 0xF9, 0xC6};

namespace {

constexpr float kY1 = 372.0f, kY2 = 390.0f, kY3 = 408.0f;
int32_t g_shownStep = -1000;  // the step of the last frame

int Two(UU_ALIGN_LINE lines[3], const char* a, const char* b) {
    lines[0] = {kY1, a};
    lines[1] = {kY2, b};
    return 2;
}

void Send(const uint8_t* packet, int32_t length) { SerialWrite(G_AhrsPort, packet, length); }

}  // namespace

int UuMagAlignLines(int32_t step, UU_ALIGN_LINE lines[3]) {
    switch (step) {
        case 0:
            return Two(lines, "Mag Align Process.", "Press START to start alignment process.");
        case 5: case 6: case 7: case 8:
            return Two(lines, "Leveling in progress.", "Please wait ...");
        case 9:
            lines[0] = {kY1, "Leveling finished."};
            lines[1] = {kY2, "Prepare to taxi in a complete circle."};
            lines[2] = {kY3, "Press CONTINUE when ready to taxi."};
            return 3;
        case 10:
            lines[0] = {kY1, "Start taxiing."};
            return 1;
        case 12: case 13:
            lines[0] = {kY2, "Taxi in a circle..."};
            return 1;
        case 14: case 15:
            return Two(lines, "Mag cal finished. Stop taxiing", "Saving cal values.");
        case 16:
            return Two(lines, "Calibration Completed.", "Please Press Return");
        case 17:
            return Two(lines, "Calibration Completed", "Please press Return.");
        case 20:
            return Two(lines, "There was a calibration error", "Please Press Return.");
        default:
            return 0;
    }
}

void UuMagAlignPage() {
    const int32_t step = G_MagAlignStep;
    G_timerRunning = 1;
    G_timerDir = -1;
    GRL2_FONT_LIST* const previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    DrawText(14, 27.0f, DT_TEXT_LEFT, 15.0f, 343.0f, "Magnetometer Alignment - Step %d  ", step);
    UU_ALIGN_LINE lines[3];
    const int n = UuMagAlignLines(step, lines);
    for (int i = 0; i < n; ++i) DrawText(31, 17.0f, DT_TEXT_LEFT, 15.0f, lines[i].y, "%s", lines[i].text);
    GRL2_SetCurFontList(previous);
    const bool entered = step != g_shownStep;
    g_shownStep = step;

    switch (step) {
        case 0:
            if (G_gpioValues[92] != 0) SetGpio(92, 0);
            break;
        case 1: case 2: case 3: case 4:
            G_MagAlignStep = step + 1;
            break;
        case 5:
            Send(kUuLevel1, sizeof kUuLevel1);
            G_MagAlignStep = 6;
            break;
        case 7:
            Send(kUuLevel2, sizeof kUuLevel2);
            G_MagAlignStep = 8;
            break;
        case 9:
        case 17:
            if (entered) G_softkeyRefresh = 1;
            break;
        case 10:
            Send(kUuCalStart, sizeof kUuCalStart);
            G_MagAlignStep = 12;
            break;
        case 11:
            G_MagAlignStep = 12;
            break;
        case 14:
            Send(kUuCalEnd, sizeof kUuCalEnd);
            G_MagAlignStep = 15;
            break;
        default:
            break;
    }
}
