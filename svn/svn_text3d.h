// Text standing in the scene: glyph quads of the text font at a scene point.
#pragma once
#include <cstdint>

// Writes the printf-formatted text (at most 127 characters) as six vertices
// (x, y, z, u, v) per printable character into vertices (room for capacity),
// centred on position: size is the glyph height in feet, widthFactor
// stretches the glyphs, angleX then angleY (radians, 0 leaves one out) turn
// the text. Characters outside 32..126 are logged and left out, but still
// counted for the centring. Returns the number of vertices written; 0 (and a
// warning) when the whole text would not fit.
int SVN_DispText3D(float (*vertices)[5], uint32_t capacity, float size, float widthFactor, const float* position,
                   float angleX, float angleY, const char* format, ...) __attribute__((format(printf, 8, 9)));
