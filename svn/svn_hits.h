// The highway in the sky's segments: straight pieces of the flight plan's
// path, rebuilt at each build (scratch of one build, readable for checks).
#pragma once
#include <cstdint>

constexpr uint32_t kHitsSegments = 45;

struct HITS_SEGMENT {
    int32_t fromPos[2], toPos[2];  // latitude, longitude, 2^-18 degree
    float startAlt, endAlt;        // feet in the eye-altitude frame
    uint8_t segFlags[4];           // the flag bytes of the waypoint ending the leg
    uint8_t labelled, explicitSeg, funnel;
    int32_t labelLen, nameLen;     // 0: no text
    char label[24];                // a vertical-path label
    char name[24];                 // identifier of the waypoint starting the segment
};

// Rebuilds the three path sets of G_svn from the course source's plan.
void SVN_buildHits();
// The segments of the last build and their count.
const HITS_SEGMENT* SVN_HitsSegments(uint32_t* count);
