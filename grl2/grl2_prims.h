// GRL2 primitives: shapes appended to a draw list as one drawing command each
// (two for the shaded band), vertices behind it. Points are screen pixels;
// circles and arcs in radians with angle 0 straight below the centre, growing
// counter-clockwise on the screen; ticks and dial points in degrees. Every
// operation returns the handle of its command, 0 when the list refused it.
#pragma once
#include <cstdint>

#include "grl2/lists.h"

// Mode: low byte the GL primitive (1 lines, 2 line loop, 3 line strip,
// 4 triangles, 5 triangle strip, 6 triangle fan); the bits of 0xFD00 become the
// command's flags (0x100 appends it hidden).
constexpr uint16_t GRL2_MODE_LINES = 1;
constexpr uint16_t GRL2_MODE_LINE_LOOP = 2;
constexpr uint16_t GRL2_MODE_LINE_STRIP = 3;
constexpr uint16_t GRL2_MODE_TRIANGLES = 4;
constexpr uint16_t GRL2_MODE_TRISTRIP = 5;
constexpr uint16_t GRL2_MODE_TRIFAN = 6;

// points: n points of `stride` floats, {x, y} (stride 2, the list's colour) or
// {x, y, r, g, b, a} (stride 6); (dx, dy) added to each. Loops and strips are
// stored as separate line segments.
int GRL2_AddPoints(GRL2_DRAW_LIST* list, const float* points, int stride, int n, float dx, float dy,
                   uint16_t mode);
// Mode 6 fills, mode 2 outlines.
int GRL2_Rect(GRL2_DRAW_LIST* list, float x0, float y0, float x1, float y1, uint16_t mode);
// About 2r segments (at most 50); mode 6 a disc, anything else an outline.
int GRL2_Circle(GRL2_DRAW_LIST* list, float cx, float cy, float r, uint16_t mode);
// A dashed ellipse: semi-axis a along x, b along y, turned by rotation degrees.
int GRL2_ELLIPSELINE(GRL2_DRAW_LIST* list, float cx, float cy, float a, float b, float rotation);
// A stadium: half circles of radius r whose centres are w apart (mode 6 fills).
int GRL2_RoundRect(GRL2_DRAW_LIST* list, float cx, float cy, float w, float r, uint16_t mode);
// Map circles and arcs (about r segments, at most 75); dashed draws every other one.
int GRL2_CircleMap(GRL2_DRAW_LIST* list, float cx, float cy, float r, int dashed);
int GRL2_ArcMap(GRL2_DRAW_LIST* list, float cx, float cy, float r, float start, float end, int dashed);
// An arc outline from start to end (counter-clockwise), 10 to 50 segments.
int GRL2_Arc(GRL2_DRAW_LIST* list, float cx, float cy, float r, float start, float end);
// The circular segment between the chord and the arc (mode 6 fills it).
int GRL2_Hemisphere(GRL2_DRAW_LIST* list, float cx, float cy, float r, float start, float end, uint16_t mode);
// A band of the given width centred on radius r (gauge colour bands), one
// triangle strip. Some gauge pages pass a mode as well: the band is a strip
// whatever it says.
int GRL2_WideArc(GRL2_DRAW_LIST* list, float cx, float cy, float r, float width, float start, float end,
                 uint16_t mode = GRL2_MODE_TRISTRIP);
// The same band fading to half colour at both edges; two commands, the second's handle.
int GRL2_WideArcShaded(GRL2_DRAW_LIST* list, float cx, float cy, float r, float width, float start,
                       float end);
// Radial ticks from r1 to r2 at start + i * step degrees clockwise from straight up (at most 180).
int GRL2_Ticks(GRL2_DRAW_LIST* list, float cx, float cy, float r1, float r2, float start, float step, int count);
// A dashed line from p1 to p2 ({x, y} each) in palette colour and pen width,
// which are appended first when the list's differ.
int GRL2_DrawDashLine(GRL2_DRAW_LIST* list, const float* p1, const float* p2, float dash, float gap,
                      uint16_t colorIndex, float penWidth);

// Dial points and labels (shared static tables: each call overwrites them).
constexpr int kGrl2DialPoints = 360;
constexpr int kGrl2DialLabelSize = 16;
// Points at (start - i * step) degrees counter-clockwise from straight up, so
// they run clockwise for a positive step. The count is lowered to 360 (written
// back); 0 or less leaves the table. Returns the table: x, y pairs.
const float* GRL2_DialPoints(float cx, float cy, float r, float start, float step, int* count);
// Label slot (above 359: 359), and its size in bytes through `size`.
char* GRL2_GetDialLabels(int slot, int* size);
// DrawText of the first labelCount label slots at the dial points, colour 31,
// centred both ways, tall line.
void GRL2_DrawDialLabels(float size, int labelCount, float cx, float cy, float r, float start, float step,
                         int pointCount);
