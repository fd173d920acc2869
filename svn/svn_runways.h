// Runways and airport signs of the scene (besides the builder's entries in
// svn/svn_build.h; which runways it can draw: SVN_RunwayDrawable and
// SVN_RunwaysViewable in mapdata/mapdb.h).
#pragma once

struct MAP_ITEM;
// The sign over a usable airport: a panel on a post in palette colour 52 and
// the identifier on it, tilted towards the eye and turned to face the
// aircraft; nothing when the runway lists have no room.
void SVN_buildAirportSign(MAP_ITEM* item);
