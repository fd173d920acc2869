// The identifier list, its index and the searches over it.
#include "tests/map/mapdb_fixture.h"

namespace {

// Builds small map databases in memory, loads them through MapInit and checks the sorted
// identifier list, its two-level index by first and second character, and the prefix and character
// searches that read them. LoadIdents replaces the loaded map, and At turns a list position back
// into text so that results can be compared by name. The list, index and header are globals, so a
// test that alters the bytes or the header changes what the following calls see.
class MapIdent : public MapDbTest {
protected:
    // A database of airports with these identifiers (kept in the given order
    // of the sorted list), all in one square.
    void LoadIdents(const std::vector<const char*>& idents) {
        mapdb::Input in;
        in.name = "MAPUS idents";
        // Steps of 0.001 degrees give each airport its own position; ten of them reach only from
        // 44.100 to 44.109.
        for (size_t i = 0; i < idents.size(); ++i)
            in.airports.push_back(Airport(idents[i], 44.1 + 0.001 * static_cast<double>(i), -71.5));
        map_ = mapdb::WriteMap(in, nullptr);
        Install(map_);
        MapInit();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(G_mapFileState, 0);
    }
    static std::string At(int32_t i) {
        // The searches answer -1 for no match; "-" lets the case tables state that as text.
        if (i < 0) return "-";
        char id[9];
        MapCopyIdent(id, G_mapIdentList[i].ident);
        return id;
    }
    std::vector<uint8_t> map_;
};

TEST_F(MapIdent, IndexOfA1AbAbcB) {
    LoadIdents({"A1", "AB", "ABC", "B"});
    const int32_t* a = G_mapIdentIndex[MapIdentRowIndex('A')];
    const int32_t* b = G_mapIdentIndex[MapIdentRowIndex('B')];
    // Slots 0 and 1 of a row hold the start and exclusive end of its first character's run:
    // entries 0 to 2 begin with A, so 0 and 3.
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 3);
    // Starts by second character lie from slot 2, the exclusive ends 36 slots later from 38. "A1"
    // alone gives 0 and 1, "AB" and "ABC" give 1 and 3.
    EXPECT_EQ(a[2 + 1], 0);
    EXPECT_EQ(a[38 + 1], 1);
    EXPECT_EQ(a[2 + MapIdentRowIndex('B')], 1);
    EXPECT_EQ(a[38 + MapIdentRowIndex('B')], 3);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 4);
    // "B" has no second character, so it counts in the run of its row but fills none of the 72
    // second-level slots.
    for (int s = 0; s < 72; ++s) EXPECT_EQ(b[2 + s], -1) << s;
    EXPECT_EQ(G_mapIdentIndex[0][0], -1);
}

TEST_F(MapIdent, AFirstCharacterWithoutARowStaysInThePrecedingRun) {
    LoadIdents({"A1", "AB", "B1", "B2"});
    // Make "AB" begin with a lower-case letter: it sorts after the others but
    // the index only sees that it opens no row.
    const MAP_HEADER h = mapdb::ReadHeader(map_);
    // List entries are 13 bytes apart, so this is the first character of entry 1.
    map_[h.identList + 13] = 'a';
    Install(map_);
    // Clears what the first load left, so that MapInit builds the index again from the changed
    // bytes.
    ResetMapState();
    MapInit();
    const int32_t* a = G_mapIdentIndex[MapIdentRowIndex('A')];
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 2) << "entry 1 stays within the run of A";
    EXPECT_EQ(G_mapIdentIndex[MapIdentRowIndex('B')][0], 2);
}

TEST_F(MapIdent, AnEmptyListLeavesTheIndexEmpty) {
    LoadIdents({});
    for (const auto& row : G_mapIdentIndex)
        for (int32_t v : row) ASSERT_EQ(v, -1);
    EXPECT_EQ(MapFindIdent("A"), -1);
    EXPECT_EQ(MapIdentNextChar("A", 0, 1), -1);
}

TEST_F(MapIdent, PrefixSearch) {
    LoadIdents({"KBO", "KBOS", "KBOX", "ABCDEFGH", "KBML"});
    // The text must match from the first character and in full. Of several matches the first in
    // sorted order wins, so "K" gives KBML although it is added last. Texts longer than eight
    // characters match nothing, even when the first eight do.
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"KBO", "KBO"},  {"KBOS", "KBOS"}, {"KBOT", "-"},         {"K", "KBML"},       {"kbo", "-"},
        {"", "-"},       {"-KB", "-"},     {"ABCDEFGH", "ABCDEFGH"}, {"ABCDEFGH1", "-"}, {"ABCDEFGH\x01", "-"},
        {"ABCDEFGHIJKLM", "-"}, {"A", "ABCDEFGH"},
    };
    for (const auto& c : cases) EXPECT_EQ(At(MapFindIdent(c.text)), c.want) << c.text;
    EXPECT_EQ(MapFindIdent(nullptr), -1);
    // Any search is refused while the file state is not 0, although the list is still loaded.
    G_mapFileState = 1;
    EXPECT_EQ(MapFindIdent("KBO"), -1);
}

TEST_F(MapIdent, AnAirportComesBeforeANavaidOfTheSameIdentifier) {
    mapdb::Input in = SmallInput();
    in.navaids.push_back(Navaid("KBML", 44.7, -71.3));
    Install(mapdb::WriteMap(in, nullptr));
    MapInit();
    const int32_t e = MapFindIdent("KBML");
    // Stops before -1 could be used as a list index below.
    ASSERT_GE(e, 0);
    EXPECT_EQ(MapIdentKind(G_mapIdentList[e].kindByte), 1);
    EXPECT_EQ(MapIdentKind(G_mapIdentList[e + 1].kindByte), 2);
}

TEST_F(MapIdent, KindDecodingByVersion) {
    // In version 16 the byte is a set of bits: 0x10 decides for 3 even beside 0x20, and 0x01 or
    // 0x04 alone give 1. In version 15 the byte is the kind itself.
    const struct {
        int32_t version;
        uint8_t byte;
        int32_t kind;
    } cases[] = {{16, 0x10, 3}, {16, 0x30, 3}, {16, 0x22, 2}, {16, 0x01, 1}, {16, 0x04, 1},
                 {15, 1, 1},    {15, 2, 2},    {15, 3, 3},    {15, 4, 4},    {15, 0x20, 0x20}};
    for (const auto& c : cases) {
        G_mapHeader.version = c.version;
        EXPECT_EQ(MapIdentKind(c.byte), c.kind) << c.version << " " << int{c.byte};
    }
}

TEST_F(MapIdent, CopyIdentIsAlwaysTerminated) {
    char out[9];
    // The filler makes a missing terminator show up in the comparison.
    std::memset(out, 'x', sizeof out);
    const char eight[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    MapCopyIdent(out, eight);
    EXPECT_STREQ(out, "ABCDEFGH");
    // Copying ends at the first character that is not accepted, here the lower-case letter.
    MapCopyIdent(out, "K1a");
    EXPECT_STREQ(out, "K1");
    MapCopyIdent(out, "AB:<@");
    EXPECT_STREQ(out, "AB:<@") << "the signs between the digits and the letters are kept";
}

TEST_F(MapIdent, CharacterWheel) {
    EXPECT_EQ(MapIdentCharIndex('0'), 0);
    EXPECT_EQ(MapIdentCharIndex('Z'), 35);
    EXPECT_EQ(MapIdentCharIndex('a'), 0);
    EXPECT_EQ(MapIdentCharIndex('\0'), 0);
    // A character without a row gives -1 here, while the wheel index above falls back to 0.
    EXPECT_EQ(MapIdentRowIndex('-'), -1);
}

TEST_F(MapIdent, Spins) {
    LoadIdents({"0AB", "1X", "KBA", "KBC", "KBD", "KBMZ", "KC1", "ZAA", "ZZB", "ZZC"});
    const struct {
        const char* text;
        int32_t position, step;
        const char* want;
    } cases[] = {
        {"ZAA", 0, 1, "0AB"},   // wraps to the first digit row with identifiers
        {"0AB", 0, -1, "ZAA"},
        {"KBA", 1, 1, "KC1"},
        {"KBA", 2, 1, "KBC"},   // alphabet order within the group
        {"KBC", 2, 1, "KBD"},
        {"KBD", 2, 1, "KBMZ"},
        {"KBMZ", 2, 1, "KBA"},  // wraps within the group
        {"KBA", 2, -1, "KBMZ"},
        {"ZZB", 2, 1, "ZZC"},   // the last group of the whole list
        {"KB", 2, 1, "KBA"},    // beyond the text's end: from "0", first try "1"
        {"KB", 2, -1, "KBMZ"},  // first backward try "Z"
        {"KBMZ", 5, 1, "-"},    // positions above 4 are refused
        {"KBMZ", -1, 1, "-"},
        {"QQ", 2, 1, "-"},      // an empty group
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.position));
        // The characters before the position stay fixed and the one at it is turned until an
        // identifier fits: KBA at position 1 keeps "K", goes from B to C and finds KC1.
        const int32_t e = MapIdentNextChar(c.text, c.position, c.step);
        EXPECT_EQ(e < 0 ? std::string("-") : At(e), c.want);
    }
    EXPECT_NE(Log().find("DEBUG: beg:-1 end:-1 error"), std::string::npos);
}

}  // namespace
