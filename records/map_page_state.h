// The moving map's page state that other folders read: the panels open over
// the map, the pan cursor the arrow keys move and the background-picture job
// whose NEXRAD step the FIS-B painter resumes. Written by the map (map/), the
// map's menus and knob, the direct-to; read by the engine page, the map
// navigation, the arrow keys and the FIS-B NEXRAD painter.
#pragma once
#include <cstdint>

// Bit 0 information page open, 1 FIND page open, 2 a FIND search pending,
// 4 a chart page covers the map; the other bits are not used.
extern uint32_t G_mapPageFlags;
constexpr uint32_t kMapInfoOpen = 0x01;
constexpr uint32_t kMapFindOpen = 0x02;
constexpr uint32_t kMapFindPending = 0x04;
constexpr uint32_t kMapChartShown = 0x10;

struct MAP_PAN {
    int32_t active;      // 1 while the pan cursor is shown
    uint32_t moveTick;   // tick of the last move or activity
    int16_t x, y;        // cursor, screen pixels
    int16_t ackX, ackY;  // the position the key router last took; -1/-1 after the start
};
extern MAP_PAN G_mapPan;
// The cursor is dropped this long after its last move or activity.
constexpr uint32_t kMapPanTimeoutTicks = 327680;  // 10 s

// The background-picture job: the request, the step reached (0 snapshot, 1
// relief, 2 areas, 3 NEXRAD, 4 lines, 5 upload) and the view it paints.
struct MAP_TEX_JOB {
    int32_t request;
    int32_t step;
    int32_t zoom;
    float centreCol, centreRow;  // terrain-grid position of the image centre
    int32_t block;               // next vector block in the area and line steps
    int32_t nexradResume;        // resume position of the FIS-B NEXRAD painter
    int32_t centreLat, centreLon;
    int32_t lonScale;
};
extern MAP_TEX_JOB G_mapTexJob;
