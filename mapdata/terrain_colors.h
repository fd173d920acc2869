// The colours of the terrain codes (metres = code x 20 - 500), shared by the
// map's relief and the synthetic-vision scene.
#pragma once
#include <array>
#include <cstdint>

using TerrainColorTable = std::array<std::array<uint8_t, 3>, 256>;

// 256 RGB byte triples: 0 water or no data, 1 yellow, 2 red, 3 white, 4 black,
// 5 to 255 a ramp from dark green through olive and brown to dark red-brown.
extern const TerrainColorTable G_terrainColors;
