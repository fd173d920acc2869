// The files menu driven by key events, the internal files page, and the tree
// listing on temporary trees: names cut and cleaned, columns, a full area,
// the mark of a directory, links, deep trees and paths too long to open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/setup/config_pages_fixture.h"
#include "ui/softkeys.h"

using setuptest::PageTest;

namespace {

struct Line {
    float x0, y0, x1, y1;
};

// The line segments of a draw list, in pixels.
std::vector<Line> Lines(const GRL2_DRAW_LIST& l) {
    std::vector<Line> out;
    for (uint32_t i = 0; i < l.numcmds; ++i) {
        const GRL2_DRAW_CMD& c = l.cmds[i];
        if (c.type != GRL2_LINES || (c.flags & GRL2_VERTS) == 0) continue;
        for (uint32_t v = c.p[0].u; v + 1 < c.p[0].u + c.p[1].u; v += 2) {
            const GRL2_VERTEX& a = l.vertaddr[v];
            const GRL2_VERTEX& b = l.vertaddr[v + 1];
            out.push_back({static_cast<float>(a.x / 0.003125 + 319.5), static_cast<float>(a.y / -0.004166666666666667 + 240.5),
                           static_cast<float>(b.x / 0.003125 + 319.5), static_cast<float>(b.y / -0.004166666666666667 + 240.5)});
        }
    }
    return out;
}

bool HasLine(const std::vector<Line>& lines, float x0, float y, float x1) {
    for (const Line& l : lines)
        if (std::fabs(l.x0 - x0) < 0.5f && std::fabs(l.x1 - x1) < 0.5f && std::fabs(l.y0 - y) < 0.5f &&
            std::fabs(l.y1 - y) < 0.5f)
            return true;
    return false;
}

class FilesPage : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2}) GRL2_ClearDrawList(d);
        GRL2_ClearFontList(&G_fontList);
        GRL2_SetCurFontList(&G_fontList);
    }
    void Make(const std::string& p) { ASSERT_TRUE(testsupport::WriteFile(root_.Path(p), "x")); }
    void MakeDir(const std::string& p) { ASSERT_EQ(mkdir(root_.Path(p).c_str(), 0755), 0) << p; }
    int32_t List(const char* path, int32_t* x, int32_t* y, int32_t bottom, int32_t maxX = 540) {
        return ListDirTree(x, y, 90, 13, 170, maxX, bottom, path);
    }
    const setuptest::DrawnText* At(float left, float top) {
        texts_ = Texts();
        for (const setuptest::DrawnText& t : texts_)
            if (std::fabs(t.left - left) < 0.5f && std::fabs(t.top - top) < 0.5f) return &t;
        return nullptr;
    }
    void Menu(int32_t page, int32_t event, bool keys = true) {
        G_calPage = page;
        G_keyEvent = event;
        Pass([keys] { FilesMenuPage(keys ? 1 : 0); });
    }
};

TEST_F(FilesPage, NamesAreCutCleanedAndSorted) {
    MakeDir("tree");
    Make("tree/abcdefghijklmnopqrstuvwxyz");
    Make("tree/b\x01\x7f\xc3\xa9x %s");
    Make("tree/.hidden");
    MakeDir("tree/dir");
    Make("tree/dir/inner");
    ASSERT_EQ(symlink("..", root_.Path("tree/up").c_str()), 0);  // a link to a parent is listed, not entered
    ASSERT_EQ(symlink("dir", root_.Path("tree/zlink").c_str()), 0);
    int32_t x = 260, y = 170;
    EXPECT_EQ(List("tree", &x, &y, 447), 0);
    EXPECT_EQ(x, 260);
    EXPECT_EQ(y, 170 + 13 * 6);
    const char* rows[] = {"abcdefghijkl", "b????x %s", "dir", "inner", "up", "zlink"};
    for (int i = 0; i < 6; ++i) {
        const setuptest::DrawnText* t = At(i == 3 ? 264.0f : 260.0f, 170.0f + 13.0f * i);
        ASSERT_NE(t, nullptr) << rows[i];
        EXPECT_EQ(t->text, rows[i]);
    }
    EXPECT_EQ(Find("hidden"), nullptr);
    // The directory's name is underlined; its contents are indented.
    EXPECT_TRUE(HasLine(Lines(G_drawList2), 260.0f, 170.0f + 13.0f * 3 - 2.0f, 340.0f));
    EXPECT_EQ(Lines(G_drawList2).size(), 1u);
}

// Twelve capitals are wider than a column: the name is cut further, so that
// it ends before the next column's names, also inside a folder.
TEST_F(FilesPage, WideNamesStayInTheirColumn) {
    MakeDir("wide");
    Make("wide/LOGCFGSD.QXD");
    MakeDir("wide/SUB");
    Make("wide/SUB/APDISENGAGE.xmfifo");
    int32_t x = 260, y = 170;
    EXPECT_EQ(List("wide", &x, &y, 447), 0);
    const struct {
        float left, top;
        const char* name;
    } rows[] = {{260.0f, 170.0f, "LOGCFGSD.QXD"}, {260.0f, 183.0f, "SUB"}, {264.0f, 196.0f, "APDISENGAGE."}};
    for (const auto& r : rows) {
        const setuptest::DrawnText* t = At(r.left, r.top);
        ASSERT_NE(t, nullptr) << r.name;
        EXPECT_LE(t->right, 350.0f) << t->text;
        EXPECT_FALSE(t->text.empty());
        EXPECT_EQ(std::string(r.name).compare(0, t->text.size(), t->text), 0) << t->text << " of " << r.name;
    }
}

TEST_F(FilesPage, ColumnsMarksAndAFullArea) {
    MakeDir("col");
    Make("col/a1");
    Make("col/a2");
    MakeDir("col/d3");
    Make("col/d3/z");
    Make("col/e4");
    // Three rows per column: the directory ends the first one, its mark and
    // contents start the next.
    int32_t x = 260, y = 170;
    EXPECT_EQ(List("col", &x, &y, 209), 0);
    EXPECT_EQ(At(260.0f, 196.0f)->text, "d3");
    EXPECT_TRUE(HasLine(Lines(G_drawList2), 350.0f, 168.0f, 430.0f)) << "the mark at the top of the new column";
    ASSERT_NE(At(354.0f, 170.0f), nullptr);
    EXPECT_EQ(At(354.0f, 170.0f)->text, "z");
    EXPECT_EQ(At(350.0f, 183.0f)->text, "e4");
    EXPECT_EQ(x, 350);
    EXPECT_EQ(y, 196);

    // The same tree in two columns' room: full inside the directory.
    GRL2_ClearFontList(&G_fontList);
    x = 260;
    y = 170;
    EXPECT_EQ(List("col", &x, &y, 196, 350), -1);
    EXPECT_EQ(Find("e4"), nullptr) << "nothing after a full area";
    EXPECT_EQ(Texts().size(), 4u);
}

TEST_F(FilesPage, AnyTreeEnds) {
    // Unreadable or missing folders list nothing.
    int32_t x = 260, y = 170;
    EXPECT_EQ(List("missing", &x, &y, 447), 0);
    Make("plain");
    EXPECT_EQ(List("plain", &x, &y, 447), 0);
    EXPECT_EQ(Texts().size(), 0u);

    // A deep tree fills the area.
    std::string p = "deep";
    for (int i = 0; i < 120; ++i) {
        MakeDir(p);
        p += "/d";
    }
    x = 260;
    y = 170;
    EXPECT_EQ(List("deep", &x, &y, 447), -1);

    // Paths too long to open are not entered; the rest is listed.
    const std::string name(240, 'n');
    int fd = open(root_.Path("").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mkdirat(fd, "long", 0755), 0);
    int level = openat(fd, "long", O_RDONLY | O_DIRECTORY);
    close(fd);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(mkdirat(level, name.c_str(), 0755), 0);
        const int next = openat(level, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(level);
        level = next;
        ASSERT_GE(level, 0);
    }
    close(level);
    GRL2_ClearFontList(&G_fontList);
    x = 260;
    y = 170;
    EXPECT_EQ(ListDirTree(&x, &y, 90, 1, 170, 540, 100000, "long"), 0);
    const size_t shown = Texts().size();
    EXPECT_GE(shown, 10u);
    EXPECT_LT(shown, 20u);
    // The test root's clean-up works by paths: take the deep end down here.
    fd = open(root_.Path("long").c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<int> fds{fd};
    for (int i = 0; i < 19; ++i) fds.push_back(openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    for (int i = 19; i >= 0; --i) {
        EXPECT_EQ(unlinkat(fds[i], name.c_str(), AT_REMOVEDIR), 0);
        close(fds[i]);
    }
}

TEST_F(FilesPage, MenuKeys) {
    Menu(36, 0);
    EXPECT_EQ(G_pageId, 53);
    EXPECT_STREQ(G_softkeyLabels[4], "SELECT");
    EXPECT_STREQ(G_softkeyLabels[5], "");
    EXPECT_STREQ(G_softkeyLabels[6], "");
    EXPECT_EQ(At(250.0f, 41.0f)->text, "*");
    // NEXT and PREV stop at the first and last entries; 3 and 5 are 26 apart.
    struct Step {
        int32_t event;
        float y;
    };
    const Step steps[] = {{3, 41}, {2, 54}, {18, 67}, {2, 93}, {2, 93}, {3, 67}};
    for (const Step& s : steps) {
        Menu(36, s.event);
        EXPECT_EQ(G_keyEvent, 0);
        Menu(36, 0);
        ASSERT_NE(At(250.0f, s.y), nullptr) << s.event << " to " << s.y;
    }
    Menu(36, 4);
    EXPECT_EQ(G_calPage, 51);
    // Page 49 handles the keys, without moving; RETURN goes back to 36 and entry 1.
    Menu(36, 3);
    Menu(49, 2);
    Menu(49, 0);
    EXPECT_NE(At(250.0f, 54.0f), nullptr);
    Menu(49, 17);
    EXPECT_EQ(G_calPage, 36);
    Menu(36, 0);
    EXPECT_NE(At(250.0f, 41.0f), nullptr);
    Menu(36, 1);
    EXPECT_EQ(G_calPage, 1) << "RETURN on the menu goes to the admin page";
    // Pages 50, 51 and 56 draw the menu without its keys.
    Menu(50, 1, false);
    EXPECT_EQ(G_calPage, 50);
    EXPECT_EQ(G_keyEvent, 1) << "left for the page below";
    G_keyEvent = 0;
}

TEST_F(FilesPage, InternalFilesShowMemoryAndTheWorkingTree) {
    Make("zz_last");
    Pass([] { InternalFilesPage(144); });
    const setuptest::DrawnText* mem = Find("Memory: ");
    ASSERT_NE(mem, nullptr);
    long long used = -1, avail = -1;
    ASSERT_EQ(std::sscanf(mem->text.c_str(), "Memory: %lld (Used)   %lld (Avail)", &used, &avail), 2) << mem->text;
    EXPECT_GE(used, 0);
    EXPECT_GT(avail, 0);
    EXPECT_NEAR(mem->top, 144.0f, 0.5f);
    ASSERT_NE(At(260.0f, 170.0f), nullptr);
    EXPECT_EQ(At(260.0f, 170.0f)->text, "cfg") << "the working directory, sorted, from y + 26";
    EXPECT_NE(Find("zz_last"), nullptr);
}

}  // namespace
