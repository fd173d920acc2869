// The engine page and the engine strip: the region builder, the page frame,
// the RPM and manifold dials with their readout boxes, the bar gauges with
// their value boxes, the EGT/TIT/CHT bar graph in its three styles and the
// lean-peak detection. Main loop only.
//
// Every gauge keeps its geometry in the layout block of its INST_GAUGE
// (layout[k] is entry k); all gauge kinds use the same arrangement of the block,
// so that GaugeTranslate and GaugeScale serve them all.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/engine.h"
#include "grl2/lists.h"

// ---- layout block entries -------------------------------------------------
// Shapes {x1, y1, x2, y2, two extents, colour, spare}, text anchors {x, y, size,
// flags, colour}, the pointer, bands (as shapes) and arcs {centre x, centre y,
// radius, fourth word, start angle, end angle, colour, two spare}.
constexpr int kLbShapes[5] = {1, 9, 17, 25, 33};
constexpr int kLbText0 = 41;  // dials: value text; bars: value text of layout 0
constexpr int kLbText1 = 46;  // dials: readout box; bars: value text of layout 1
constexpr int kLbShapesB[2] = {51, 59};
constexpr int kLbAnchor0 = 67;  // label / units text of layout 0
constexpr int kLbAnchor1 = 72;  // label / units text of layout 1
constexpr int kLbPointer = 77;  // (77, 78), (79, 80) and four further words
constexpr int kLbPointerColor = 85;
constexpr int kLbBands[5] = {89, 97, 105, 113, 121};
constexpr int kLbArcs[5] = {129, 138, 147, 156, 165};
// Entries beyond the schema: draw-list handles and per-layout state.
constexpr int kLbMoveHandle = 174;     // pointer rotate (dials), pointer or bar translate
constexpr int kLbColorHandle = 175;    // pointer or bar colour command
constexpr int kLbPeakMove = 176;       // peak mark translate (peak-detect style)
constexpr int kLbPeakColor = 177;      // peak mark colour
constexpr int kLbOutlineColor = 178;   // radial style: outline colour command
constexpr int kLbScaleStep = 179;      // EGT/CHT graph: span / 5
constexpr int kLbRows[4] = {86, 87, 88, 180};  // bars: the rows of RED_HIGH .. RED_LOW
constexpr int kLbEntries = 183;

// Text anchor fields.
enum : int { kAnX = 0, kAnY, kAnSize, kAnFlags, kAnColor };

// ---- building state -------------------------------------------------------
// What the current layout made of each gauge: nothing, placed only, or built
// (its draw-list handles belong to the current lists). Every layout build
// starts from nothing, so the per-frame update never touches the handles of an
// earlier layout.
enum : int { kGaugeNone = 0, kGaugePlaced = 1, kGaugeBuilt = 2 };
int GaugeState(int32_t n);
void SetGaugeState(int32_t n, int state);
void ClearGaugeStates();
// The engine pages' state back to its start: the set-up pages' cursors, the
// lean-peak detection, the gauges, the text hook, the fuel box (tests; beside
// ResetEngineState, engine/engine.h).
void ResetEnginePagesState();

// ---- the page, the ENG region and the trim and flap gauges ----------------
// Per-frame drawing of the engine page.
void DrawEnginePage();
// The trim and flap gauges placed in the free lower left corner of page 5.
void PlaceTrimGauges();
void PlaceFlapGauge();

// ---- page frame and dials -------------------------------------------------
void BuildEngineFrame();
void LayoutEngineGauges();
void DrawEngineRegion();
void BuildDialGauge(int32_t n);
void PlaceDialGauge(int32_t n);
void DrawDialBands(int32_t n);
void UpdateDialPointer(int32_t n);
void UpdateEngineReadouts();
// Adds the gauge origin to the positions of the layout block.
void GaugeTranslate(int32_t n);
// Multiplies the positions and lengths of the layout block by factor / 100.
void GaugeScale(int32_t n, float factor);
float LayoutSize(float size, int layout);
// A whole layout block, as the gauge templates hold it.
struct LAYOUT_BLOCK {
    int32_t w[kLbEntries];
};
// The dial template (the same for both dials), in strip-layout pixels.
extern const LAYOUT_BLOCK G_dialTemplate;

// ---- bar gauges -----------------------------------------------------------
void PlaceBarGauge(int32_t n);
void DrawBarGauge(int32_t n, int mode);
void DrawGaugeUnits(int32_t n);
void BuildBarBands(int32_t n);
void BuildBarPointer(int32_t n);
void UpdateBarPointer(int32_t n);
void UpdateBarGaugeValues();
extern const LAYOUT_BLOCK G_barTemplateWide;
extern const LAYOUT_BLOCK G_barTemplateNarrow;
// numTit non-zero or a nine-cylinder engine: electrical values as a text column.
bool CompactEngine();

// ---- hottest and coldest cylinders ----------------------------------------
// The instrument (EGT_n, CHT_n) of the hottest and coldest cylinder.
int32_t GetHottestEgt();
int32_t GetColdestEgt();
int32_t GetHottestCht();
int32_t GetColdestCht();
int32_t CylMapSlot(int32_t ch);
int32_t CylMapIsEgt(int32_t ch);

// ---- EGT/CHT bar graph and lean-peak detection ----------------------------
// The cylinders (0-based) in the order they passed their peaks (detection on
// or off: G_egtPeakDetect, engine/engine.h).
struct EGT_PEAK_ORDER {
    int32_t reserved;   // 9999 when detection is switched on
    int32_t peakCount;  // cylinders peaked so far, 0..6
    int32_t peakSeq[6];
};
static_assert(sizeof(EGT_PEAK_ORDER) == 32);
extern EGT_PEAK_ORDER G_egtPeak;
// The peak-detection state of one cylinder (EGT_1 .. EGT_6).
struct EGT_PEAK {
    int32_t maxEgt;        // highest EGT since the reset, whole degrees F
    int32_t peakFuelFlow;  // FUEL_FLOW value when maxEgt was last raised
    float peakY;           // bar position then (pixels below the graph top)
    uint32_t peaked;       // 1 once 10 degrees or more below maxEgt
    int32_t dropBelowPeak; // maxEgt - current EGT
    char mixtureLetter;    // 'L', 'R', 'P' or ' '
    uint16_t peakColor;    // alarm colour when maxEgt was last raised
};
static_assert(sizeof(EGT_PEAK) == 24 && offsetof(EGT_PEAK, mixtureLetter) == 20 &&
              offsetof(EGT_PEAK, peakColor) == 22);
constexpr int kEgtPeakCyls = 6;
constexpr int kEgtPeakCylSize = 144;
extern EGT_PEAK G_egtPeakCyl[kEgtPeakCyls];
static_assert(sizeof(EGT_PEAK) * kEgtPeakCyls == kEgtPeakCylSize);
extern GRL2_RECT G_egtGraphRect;
void PlaceEgtChtBars();
void BuildEgtChtGraph();
void BuildEgtChtBars();
void DrawEgtChtBars();
void BuildEgtNormalBar(int32_t c);
void BuildEgtPeakBar(int32_t c);
void BuildEgtRadialBar(int32_t c);
void DrawEgtNormalBar(int32_t c);
void DrawEgtRadialBar(int32_t c);
void DrawEgtPeakBar(int32_t c);
// The peak-detect drop text of a cylinder 0..5: "%3d%c" while peaked, else
// four blanks (Celsius when its EGT channel shows Celsius).
void EgtDropText(int32_t cyl, char* out, int size);

// ---- tank, fuel computer, flap, trim and horsepower boxes ----------------
void PlaceTankGauge(int32_t n);
void BuildTankGauge(int32_t n);
void UpdateTankTexts();
void UpdateTankGauge(int32_t n);
// TANK_3 and TANK_4 have no room on the engine strip of an engine with more
// than five EGT channels.
bool TankHidden(int32_t n);
void DrawFuelComputerBox();
// The fuel box's flashing colours back to steady (engine pages' reset).
void ResetFuelBoxState();
void DrawFlapGauge();
void DrawTrimGauges();
void DrawHorsepowerBox();

// ---- FADEC status ---------------------------------------------------------
// The texts of the controller's status bytes; a byte above the last index
// reads as the last entry, "---".
extern const char* const G_fadecHsaTexts[6];
extern const char* const G_fadecEngModeTexts[10];
extern const char* const G_fadecMixCalTexts[2][8];  // [0] SBC-100, [1] SBC-250
const char* FadecHsaText(uint32_t hsa);
const char* FadecEngModeText(uint32_t mode);
const char* FadecMixCalText(int32_t kind, uint32_t mode);
// The HSA and engine-mode lines beside the RPM dial (every frame while a
// FADEC is in use), and the CHECK screen's FADEC status page.
void DrawFadecStatusLines();
void DrawFadecStatusPage();

// ---- texts ----------------------------------------------------------------
// Every text of the engine page goes through EngineText (DrawText of "%s");
// a test may watch them through the hook.
using ENGINE_TEXT_HOOK = void (*)(const char* text, int colour, float x, float y);
extern ENGINE_TEXT_HOOK G_engineTextHook;
int EngineText(int colour, float size, uint32_t flags, float x, float y, const char* fmt, ...)
    __attribute__((format(printf, 6, 7)));
// The same through DrawTextOutlined into a draw list.
int EngineTextOutlined(GRL2_DRAW_LIST* list, int colour, float size, uint32_t flags, float x, float y,
                       const char* fmt, ...) __attribute__((format(printf, 7, 8)));

// Writes an instrument's text field: at most 7 characters of the formatted
// text, however long the number.
void SetValueText(int32_t inst, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// ---- arithmetic on limits from files (EngSat, EngRound: engine/engine.h)
// Percent of MIN..MAX, rounded half away from zero and held to 0..100; 0 when
// MAX equals MIN.
int32_t EngPercentRounded(int32_t inst, int32_t value);
// Puts the ENG region's builder and the trim and flap gauges' placing in the
// toolkit's hooks (G_regionBuilders, G_uiHooks).
void InstallEnginePagesHooks();
