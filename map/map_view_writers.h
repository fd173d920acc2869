// The moving map's view as the map writes it: the own-ship points of the map
// region, the zoom and orientation, the static part of the map region. The
// view record is in records/map_view_record.h, the geometry over it (projection, view
// box, terrain grid and texture conversions) in mapdata/mapgeometry.h.
#pragma once
#include <cstdint>

#include "mapdata/mapgeometry.h"
#include "records/map_view_record.h"

// The own-ship points of a map region: track-up at the centre x and 0.817 of
// the bottom y, north-up at the centre; the engine strip raises them by 98 and
// 49 pixels.
void MapSetOwnShipPoints(int32_t centreX, int32_t centreY, int32_t bottomY, bool engineStrip);

// Clamps MapZoom, raises it until 25 degrees of longitude cover 0.8 of the
// region, chooses the orientation, stores the zoom in the settings byte.
void MapSetZoom();
// Chooses the FIS-B NEXRAD resolution for the zoom (re-reads the product on a change).
void MapZoomNotifyWx();

// Builds the MAP region's static part: requests a full redraw, places the own
// ship and the instrument insets for the region.
void MapBuildStatic();
