// The FIS-B products the stand-in server makes of the uplinks, in the packed
// layouts the display's handlers read (all numbers little-endian):
//   nexrad  magic 0xFEFEFE22, block count n, bin-array count m, n block
//           records of 12 bytes (block number, flags: scale in bits 0-1 and
//           0x04 for CONUS blocks, product id, bin-array index or 0xFFFF,
//           product time in minutes of the day), m bin arrays of 128 bytes;
//   metar   record count, records of 180 bytes: station, space, report;
//   taf     record count, records of 180 bytes: "FT ", station, report;
//   gndstn  station count and ten entries of 20 bytes (latitude, longitude
//           as floats, TIS-B site, slot, flags, 0, uplinks heard, the time
//           last heard);
//   tfr     record count, graphics records of 2361 bytes, made from a
//           description file of our own (UAT_ParseGraphics), because the
//           overlay records of the uplinks are not decoded.
// Products accumulate over the uplinks: a block, a station's report or a
// ground station replaces the one before it.
#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/uat/uplink.h"

constexpr uint32_t kUatNexradMagic = 0xFEFEFE22;
constexpr uint32_t kUatMaxBlocks = 32768;
constexpr uint32_t kUatTextRecord = 180;
constexpr uint32_t kUatMaxStations = 4000;  // records of each text product
constexpr int kUatGroundStations = 10;
constexpr uint32_t kUatGroundStationEntry = 20;
constexpr uint32_t kUatGroundStationSize = 4 + kUatGroundStations * kUatGroundStationEntry;  // 204
constexpr uint32_t kUatGraphicRecord = 2361;
constexpr uint32_t kUatMaxGraphics = 150;
constexpr uint8_t kUatConusFlag = 0x04;

// The products, by the display's product index of each.
enum UatProduct : int { kUatNexrad = 0, kUatMetar = 1, kUatTaf = 2, kUatTfr = 3, kUatGndStn = 28 };

class UatProducts {
public:
    // Takes one decoded uplink; heard is the time (seconds) it was received.
    void AddUplink(const UAT_UPLINK& uplink, uint32_t heard);

    std::vector<uint8_t> Nexrad() const;
    std::vector<uint8_t> Metar() const { return Records(metar_); }
    std::vector<uint8_t> Taf() const { return Records(taf_); }
    std::vector<uint8_t> GroundStations() const;

    // Whether a product changed since its flag was last taken.
    bool TakeChanged(UatProduct product);
    // APDUs seen per product id, segmented ones included.
    const std::map<int, unsigned long>& ProductCounts() const { return productCounts_; }
    unsigned long TextReports() const { return textReports_; }

private:
    struct Block {
        uint32_t block;
        uint8_t flags;
        uint8_t productId;
        uint16_t minutes;  // product time, minutes of the day
        bool empty;
        uint8_t bins[kUatNexradBins];
    };
    struct TextTable {
        std::map<std::string, size_t> index;  // station to record
        std::vector<std::string> records;
    };
    struct GroundStation {
        float lat, lon;
        uint8_t site, slot, flags;
        uint32_t uplinks, heard;
    };

    void AddText(const UAT_APDU& apdu);
    void AddNexrad(const UAT_APDU& apdu);
    void AddGroundStation(const UAT_STATION& s, uint32_t heard);
    static void Store(TextTable* table, const std::string& station, std::string record);
    static std::vector<uint8_t> Records(const TextTable& table);

    std::map<uint32_t, Block> blocks_;  // by block number, scale and CONUS flag
    TextTable metar_, taf_;
    std::vector<GroundStation> stations_;
    std::map<int, unsigned long> productCounts_;
    unsigned long textReports_ = 0;
    uint32_t changed_ = 0;  // bit per product index
};

// A block of the uplink in the numbering of the product file, whose blocks
// are 4 arc minutes by 0.8 degree at every latitude (block b: band b / 450,
// column b % 450). Below 60 degrees the numbers agree and the block is
// copied. From 60 degrees on the uplink's blocks (numbers from 405000, 225
// columns of 1.6 degrees a band) are twice as wide: such a block becomes two
// blocks of the file, its west half and its east half, each bin of a half
// widened to two bins, so that both land where the uplink places them. For
// a block of scale 1 or 2 (5 or 9 blocks a side) the east half starts 5 or
// 9 columns east of the west half. Returns the count written (1 or 2).
int UAT_FileBlocks(const UAT_NEXRAD_BLOCK& block, UAT_NEXRAD_BLOCK out[2]);

// The graphics product from a description file, one object a line ('#'
// starts a comment):
//   polygon msl|agl START STOP LAT,LON,ALT ...           (3 to 192 vertices)
//   prism   msl|agl START STOP LAT,LON LAT,LON BOTTOM TOP AXIS_NM CROSS_NM ANGLE
// START and STOP are minutes from now ("+90", "-30", "0") or "-" for none;
// START "always" marks an object without limits. Altitudes in feet. A line
// that does not read as one of these is refused with its number in error.
bool UAT_ParseGraphics(std::string_view text, time_t now, std::vector<uint8_t>* product, std::string* error);
