// Three-dimensional text: a printf-formatted text as a row of textured glyph
// quads standing at a scene point (runway numbers, the labels of the vertical
// path). Vertices are x, y, z, u, v floats, six per character.
#pragma once
#include <cstdint>

// Writes the text centred on position (three floats, scene units), size feet
// tall, glyph widths times widthFactor, turned about x by angleX and then about
// y by angleY (radians; 0 leaves that turn out). Returns the vertices written:
// 6 per printable character, 0 when they would not fit in capacity.
int SVN_DispText3D(float (*vertices)[5], int32_t capacity, float size, float widthFactor, const float* position,
                   float angleX, float angleY, const char* format, ...) __attribute__((format(printf, 8, 9)));
