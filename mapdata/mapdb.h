// The map database reader: the three data files and their states, the exact
// reads every reader goes through, the square and record loaders, the string
// tables, the identifier list with its index and the identifier search.
#pragma once
#include <cstdint>

#include "mapdata/mapheader.h"
#include "mapdata/maprecords.h"
#include "records/mapfiles.h"

extern int32_t G_mapReady;       // 1 once a start position and the scales are set
extern int32_t G_mapNonUs;       // 1 when the loaded database is not the US one
extern int32_t G_mapLonScale;    // cos(latitude) x 2^18
extern int32_t G_mapLonScaleInv; // 2^18 / cos(latitude)
// Both longitude scales from the cosine of the centre latitude: 2^18 each when
// c x 2^23 rounds to 0; the inverse held to the int32 range when c is so small
// (a few thousandths of a degree from a pole) that 2^18 / c does not fit.
void MapSetLonScales(float c);

// The built-in start position (2^-18 degree) and airport.
constexpr int32_t kMapDefaultLat = static_cast<int32_t>(44.5 * 262144);
constexpr int32_t kMapDefaultLon = static_cast<int32_t>(-71.5 * 262144);
constexpr const char* kMapDefaultAirport = "KBML";
// The map file version the reader is made for (the "system" of the mismatch line).
constexpr int32_t kMapSystemVersion = 16;

// Finds, opens and checks the three files and brings the map into service at
// its start position; the result of the default airport's load (1 found).
int MapInit();
// Takes the card's news (G_sdCardNews, card/card.h): when a card has become
// ready since the last call, the map database starts again from it (MapInit).
// Called at the start of each step of the load queue (MapQueueRun), and by the
// start-up and the set-up mode right after their card polls.
void MapTakeCardNews();
int MapOpenFile(const char* path, int slot);
// Exactly length bytes, else the buffer zeroed and 0.
uint32_t MapReadFile(int slot, uint32_t length, void* buffer);
int MapSeekFile(int slot, uint32_t offset);
uint32_t MapSeekRead(int slot, uint32_t offset, uint32_t length, void* buffer);
// 44 x ordinal of the square (relative to squareIndex), -1 outside or unusable.
int32_t MapSquareOffset(int32_t lon, int32_t lat, const MAP_HEADER* header);
// 20 x ordinal (relative to the vector indexOffset), -1 outside or unusable.
int32_t VectorSquareOffset(int32_t lon, int32_t lat, const MAP_HEADER* header);
// The size of the open map file, -1 when it cannot be had.
int64_t MapFileSize();

// Square and record loaders.
int MapLoadSquareHeader(int32_t lon, int32_t lat, const MAP_HEADER* header, MAP_SQUARE_HDR* out);
int MapLoadSquare(int32_t lon, int32_t lat, const MAP_HEADER* header, MAP_SQUARE* slot,
                  const MAP_SQUARE_HDR* squareHeader);
int MapLoadAirport(int32_t index, MAP_ITEM* item);
int MapLoadNavaid(int32_t index, MAP_ITEM* item);
int MapLoadIntersection(int32_t index, MAP_ITEM* item);
int MapLoadAirportByID(const char* ident, MAP_ITEM* item);
int MapLoadById(const char* ident, MAP_ITEM* item);
int MapLoadAirportFromSquare(MAP_ITEM* item, const MAP_SQUARE* slot, int32_t index);
void MapLoadRunways(MAP_ITEM* item, const MAP_HEADER* header);
void MapLoadFrequencies(MAP_ITEM* item, const MAP_HEADER* header);
void MapLoadRemarks(MAP_ITEM* item, const MAP_HEADER* header);
// The remark texts: 70 slots of 310 bytes and one byte for the last terminator.
constexpr int kRemarkBufSize = kItemRemarks * kRemarkTextLen + 1;
void MapLoadRemarkStrings(const MAP_ITEM* item, char* buffer);
int MapNavaidSymbol(const MAP_NAVAID* navaid);
// 1 when all four end coordinates of the runway are non-zero and the ends
// differ (synthetic vision can draw it), else 0.
int SVN_RunwayDrawable(const MAP_RUNWAY* runway);
// 1 when the airport item is loaded and one of its runways is drawable, else
// 0; a missing item is logged and gives 0.
int SVN_RunwaysViewable(const MAP_ITEM* item);
// A flight-plan waypoint name (position: latitude, longitude): 1 when the item
// holds an airport, by its identifier or as "RW<designator>" near a cached
// airport with such a runway; -1 otherwise.
int MapLoadRunwayWaypoint(const char* name, const int32_t* position, MAP_ITEM* item);
// The first airport or runway waypoint of a navigation source's route; 1 or 0.
int MapLoadRoutedAirport(int32_t navSource, MAP_ITEM* item);
// The route's destination when it is an airport, else MapLoadRoutedAirport.
int MapLoadAirportFromFltPlan(MAP_ITEM* item, int32_t navSource);

// String tables: the cached getters make entry index present in its cache.
extern char G_mapRunwayNames[kRunwayNameCount][kRunwayNameLen];
extern char G_mapMarkingNames[kMarkingNameCount][kMarkingNameLen];
extern char G_mapIlsNames[kIlsNameCount][kIlsNameLen];
extern char G_mapSurfaceNames[kSurfaceNameCount][kSurfaceNameLen];
extern char G_mapFreqTypes[kFreqTypeCount][kFreqTypeLen];
extern char G_mapFreqNames[kFreqNameCount][kFreqNameLen];
extern char G_mapCityName[kCityNameLen + 1];
extern char G_mapStateName[kStateNameLen + 1];
void MapLoadRunwayName(int32_t index);
void MapLoadMarkingName(int32_t index);
void MapLoadIlsName(int32_t index);
void MapLoadSurfaceName(int32_t index);
void MapLoadFreqType(int32_t index);
void MapLoadFreqName(int32_t index);
void MapLoadCityName(int32_t index);
void MapLoadStateName(int32_t index);

// Identifier list and its index by first and second character.
extern MAP_IDENT G_mapIdentList[kIdentMax];
extern int32_t G_mapIdentIndex[36][74];
void MapBuildIdentIndex();
int32_t MapIdentKind(uint8_t kindByte);
int32_t MapIdentRowIndex(char c);
// Copies an identifier for display into 9 bytes, always terminated.
void MapCopyIdent(char dest[9], const char* source);
// The first entry whose identifier begins with text (at most 10 characters), -1 none.
int32_t MapFindIdent(const char* text);
int32_t MapIdentCharIndex(char c);
int32_t MapIdentNextChar(const char* text, int32_t position, int32_t step);
extern const char kMapIdentAlphabet[37];

// Back to the start state (tests): states 3, caches and counters cleared.
void ResetMapDbState();
