// Weather store tests: a fresh root with the weather folders, G_Wx and the
// product tables cleared, the manual tick clock, and a map database whose
// identifier list holds the stations a test needs.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/tick.h"
#include "mapdata/mapdb.h"
#include "map/map_view_writers.h"
#include "tests/map/mapdb_fixture.h"
#include "weather/wxhandlers.h"
#include "weather/wxpoll.h"
#include "weather/wxstate.h"

class WxStoreTest : public MapDbTest {
protected:
    void SetUp() override {
        MapDbTest::SetUp();
        TickUseManualClock(100 * 32768);
        ResetWxState();
        WX_ResetProducts();
        std::memset(G_wxNexradCells, 0, sizeof G_wxNexradCells);
        savedDevice_ = G_mapWeatherDevice;
        G_mapWeatherDevice = 1;
        for (const char* d : {"/home/root/wx", "/home/root/wx/xm", "/home/root/wx/xm/srv", "/home/root/wx/fisb",
                              "/home/root/wx/fisb/srv"})
            std::filesystem::create_directories(root_.Path(d));
    }
    void TearDown() override {
        G_mapWeatherDevice = savedDevice_;
        ResetWxState();
        WX_ResetProducts();
        MapDbTest::TearDown();
    }
    // A map database whose identifier list holds these stations.
    void LoadStations(const std::vector<std::string>& idents) {
        mapdb::Input in;
        in.name = "MAPUS wx";
        for (size_t i = 0; i < idents.size(); ++i)
            in.airports.push_back(Airport(idents[i].c_str(), 35.1 + 0.001 * static_cast<double>(i), -79.5));
        Install(mapdb::WriteMap(in, nullptr));
        MapInit();
        ASSERT_EQ(G_mapFileState, 0);
    }
    // An XM text product: the 22-byte header (type, product time at bytes
    // 10..13), then each record after the prefix, NUL-terminated.
    static std::vector<uint8_t> TextProduct(uint8_t type, const std::vector<std::string>& records,
                                            const std::string& prefix, uint32_t time = 1737900000) {
        std::vector<uint8_t> p(22, 0);
        p[0] = type;
        p[1] = 1;
        std::memcpy(p.data() + 10, &time, 4);
        for (const std::string& r : records) {
            const std::string text = prefix + r;
            p.insert(p.end(), text.begin(), text.end());
            p.push_back(0);
        }
        return p;
    }
    static void Feed(WX_HANDLER handler, const std::vector<uint8_t>& product, uint32_t sec = 1737900100) {
        uint8_t stamp[8] = {};
        std::memcpy(stamp, &sec, 4);
        handler(stamp, product.data(), static_cast<int32_t>(product.size()));
    }
    // The lines of a test data file, "" entries dropped; empty (and the test
    // skipped by the caller) without the data folder.
    static std::vector<std::string> DataLines(const std::string& name) {
        std::vector<std::string> lines;
        const std::string dir = testsupport::TestDataDir();
        if (dir.empty()) return lines;
        std::ifstream in(dir + "/" + name);
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) lines.push_back(l);
        return lines;
    }
    static std::string FirstWord(const std::string& s) { return s.substr(0, s.find(' ')); }

    int32_t savedDevice_ = 0;
};
