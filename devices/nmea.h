// NMEA 0183 input: the sentence records of each navigation-source slot, the
// sentence parsers, the checksum test and the sentence time-outs. A GPS on a
// port of kind 2, 14, 19, 34 or 44 sends sentences; the '$' framer hands each
// whole sentence ('$' through CR LF) to ParseNmeaMsg, which decodes it into
// the block of the source slot the port serves.
#pragma once
#include <cstdint>

// Longest sentence taken, '$' through LF; the text fields keep it and its NUL.
constexpr int kNmeaMaxSentence = 182;
constexpr int kNmeaTextSize = kNmeaMaxSentence + 1;
constexpr int kNmeaRouteWpts = 31;
constexpr int kNmeaBlockCount = 5;

// Conventions of every record: an empty text field is "---", an empty number
// 0; latitudes (ddmm.mmmm) and longitudes (dddmm.mmmm) are positive degrees
// with the hemisphere letter in the next field; identifiers are cut to their
// length and lose trailing white space. valid is 1 after a complete parse and
// cleared by the time-out; tick is the tick of that parse.
struct NMEA_APB {
    char text[kNmeaTextSize];
    char name[8];
    char status1, status2;
    float xte;  // NM
    char steerDir, xteUnits, arrivalCircle, perpPassed;
    float brgOrigToDest;
    char brgOrigToDestType;  // M or T
    char destId[8];          // at most 6 characters
    float brgPosToDest;
    char brgPosToDestType;
    float hdgToSteer;
    char hdgToSteerType;
    int32_t valid;
    uint32_t tick;
};

struct NMEA_BOD {
    char text[kNmeaTextSize];
    char name[8];
    float brgTrue;
    char brgTrueType;
    float brgMag;
    char brgMagType;
    char destId[8];  // at most 6 characters
    char origId[8];  // at most 6 characters, trailing white space kept
    int32_t valid;
    uint32_t tick;
};

struct NMEA_GGA {
    char text[kNmeaTextSize];
    char name[8];
    char utcTime[16];
    float lat;
    char latHemi;
    float lon;
    char lonHemi;
    int32_t fixQuality, numSats;
    float hdop, altitude;
    char altUnits;
    float geoidSep;
    char geoidUnits;
    float dgpsAge;
    char dgpsStation[8];
    int32_t valid;
    uint32_t tick;
};

struct NMEA_RMB {
    char text[kNmeaTextSize];
    char name[8];
    char status;
    float xte;  // NM
    char steerDir;
    char origId[8], destId[8];  // at most 6 characters
    float destLat;
    char destLatHemi;
    float destLon;
    char destLonHemi;
    float range;    // NM
    float bearing;  // degrees true
    float closingSpeed;
    char arrival;
    int32_t valid;
    uint32_t tick;
};

struct NMEA_RMC {
    char text[kNmeaTextSize];
    char name[8];
    char utcTime[16];
    char status;
    float lat;
    char latHemi;
    float lon;
    char lonHemi;
    float speed;  // knots
    float track;  // degrees true
    char date[16];
    float magVar;
    char magVarDir;
    char mode;
    int32_t valid;
    uint32_t tick;
    char lastText[kNmeaTextSize];  // every RMC sentence, also the ones not decoded
};

struct NMEA_RMH {
    char text[kNmeaTextSize];
    char name[8];
    char status;
    int32_t rmhValue2;
    int16_t rmhValue3;
    int32_t rmhValue4, rmhValue5, rmhValue6;
    int16_t rmhValue7, rmhValue8;
    int32_t valid;
    uint32_t tick;
};

struct NMEA_WPL {
    char text[kNmeaTextSize];
    char name[8];
    float lat;
    char latHemi;
    float lon;
    char lonHemi;
    char ident[8];       // at most 7 characters
    int32_t routeIndex;  // the route waypoint it filled
    int32_t valid;
    uint32_t tick;
};

struct NMEA_RTE {
    char text[kNmeaTextSize];
    char name[8];
    int32_t numSentences, sentenceNum;
    char rteMode;
    char routeId[16];  // at most 15 characters
    NMEA_WPL wpt[kNmeaRouteWpts];
    int32_t numWpts;
    int32_t numWptsPositioned;
    uint8_t routeIdSeen;  // plays the part of valid
    uint8_t routeComplete;
    uint8_t routePositioned;
    uint32_t tick;
};

struct NMEA_RMZ {
    char text[kNmeaTextSize];
    char name[8];
    int32_t altitude;
    char altUnits;
    int8_t fixDim;
    int32_t valid;
    uint32_t tick;
};

struct NMEA_GSA {
    char text[kNmeaTextSize + 1];
    int32_t valid;
    uint32_t tick;
};

struct NMEA_BLOCK {
    NMEA_APB apb;
    NMEA_BOD bod;
    NMEA_GGA gga;
    NMEA_RMB rmb;
    NMEA_RMC rmc;
    NMEA_RMH rmh;
    NMEA_RTE rte;
    NMEA_WPL wpl;
    NMEA_RMZ rmz;
    NMEA_GSA gsa;
};

// By navigation-source slot; the parser fills slots 0 to 2.
extern NMEA_BLOCK G_NmeaBlk[kNmeaBlockCount];

// The fpMsgParse of the NMEA kinds; adds the parsers' results to msgParsed.
void ParseNmeaMsg(uint8_t* msg, int32_t length, int32_t port);
// 1 when the sentence's checksum is right.
int CheckNmeaCrc(const char* sentence, int32_t length);
// Clears each sentence record not refreshed for 10 s (every 0.25 s).
void CheckNmeaTimeouts();
// Clears the block of a slot (port set-up).
void ClearNmeaBlock(int32_t slot);
// All blocks, the working route and the error bookkeeping back to start (tests).
void ResetNmeaState();

// The sentence parsers: (block, sentence, length) -> 1 for a decoded
// sentence; the route parser returns routeIdSeen, the waypoint parser valid.
int ParseNmeaApb(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaBod(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaGga(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaRmb(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaRmc(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaRmh(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaRte(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaWpl(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaRmz(NMEA_BLOCK* blk, const char* s, int32_t length);
int ParseNmeaGsa(NMEA_BLOCK* blk, const char* s, int32_t length);

// The SL30 checksum of a "$PMRRV" sentence: 1 when right.
int CalcNmeaVorCrc(const char* sentence, int32_t length);
