// Runways and airport signs of the scene (besides the builder's entries in
// svn/svn_build.h and SVN_RunwaysViewable in svn/svn.h).
#pragma once

struct MAP_ITEM;
struct MAP_RUNWAY;

// 1 when all four end coordinates are non-zero and the ends differ.
int SVN_RunwayDrawable(const MAP_RUNWAY* runway);
// The sign over a usable airport: a panel on a post in palette colour 52 and
// the identifier on it, tilted towards the eye and turned to face the
// aircraft; nothing when the runway lists have no room.
void SVN_buildAirportSign(MAP_ITEM* item);
