// The files menu of the admin page and the internal files page with its
// directory tree listing.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "grl2/drawtext.h"
#include "grl2/grl2_prims.h"
#include "grl2/grl2_text.h"
#include "panel/buttons.h"
#include "platform/paths.h"
#include "setup/calpage_table.h"
#include "setup/install_pages.h"
#include "ui/calpage_util.h"
#include "setup/setup.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

using namespace setuppage;

namespace {

constexpr float kLabelX = 260.0f, kCursorX = 250.0f, kSelectX = 619.0f;

struct FilesEntry {
    int32_t item;
    const char* text;
    int32_t y;
    int32_t page;
};
constexpr FilesEntry kEntries[] = {
    {1, "1. List Internal Files", 41, 49},
    {2, "2. List SD Files", 54, 50},
    {3, "3. Upgrade ARINC software", 67, 51},
    {5, "5. Upgrade ARINC TCAS software", 93, 56},
};
constexpr int kEntryCount = sizeof kEntries / sizeof kEntries[0];

struct FilesPageState {
    int32_t item = 1;
    int32_t cursorY = 41;
};
FilesPageState g_files;

int EntryIndex() {
    for (int i = 0; i < kEntryCount; ++i)
        if (kEntries[i].item == g_files.item) return i;
    return 0;
}

void MoveTo(int i) {
    g_files.item = kEntries[i].item;
    g_files.cursorY = kEntries[i].y;
}

// ---- the tree listing ----

constexpr size_t kNameShown = 12;
constexpr int32_t kMarkLength = 80, kIndent = 4;

struct TreeArea {
    int32_t columnWidth, rowStep, newColumnTop, maxX, bottomY;
};

// The path being listed; each level appends "/name" and cuts it off again.
char g_treePath[4096];

bool IsDirectory(const dirent* e, const char* path) {
    if (e->d_type == DT_DIR) return true;
    if (e->d_type != DT_UNKNOWN) return false;  // links and files are not entered
    struct stat st{};
    return lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A name of at most 12 characters, and no wider than maxWidth: twelve capitals
// of this font are wider than a column, and would run into the next one.
void DrawName(int32_t x, int32_t y, const char* name, float maxWidth) {
    char shown[kNameShown + 1];
    size_t n = 0;
    for (; n < kNameShown && name[n] != '\0'; ++n) {
        const unsigned char c = static_cast<unsigned char>(name[n]);
        shown[n] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    while (n > 1 && GRL2_TextWidth(&G_font, shown, static_cast<int>(n), kSmallSize) > maxWidth) --n;
    shown[n] = '\0';
    DrawText(kWhite, kSmallSize, DT_TEXT_LEFT, static_cast<float>(x), static_cast<float>(y), "%s", shown);
}

void FreeList(dirent** list, int n) {
    for (int i = 0; i < n; ++i) free(list[i]);
    free(list);
}

// Lists g_treePath, whose text is len characters long, depth folders below the
// top of the listing.
int32_t ListLevel(int32_t* x, int32_t* y, const TreeArea& a, size_t len, int32_t depth) {
    dirent** list = nullptr;
    const int n = scandir(g_treePath, &list, nullptr, alphasort);
    if (n < 0) {
        perror("scandir");
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        const dirent* e = list[i];
        if (e->d_name[0] == '.') continue;
        // The room up to the next column's names, which may be indented less.
        DrawName(*x, *y, e->d_name, static_cast<float>(a.columnWidth - kIndent * (depth + 1)));
        *y += a.rowStep;
        if (*y >= a.bottomY) {
            *y = a.newColumnTop;
            *x += a.columnWidth;
            if (*x > a.maxX) {
                FreeList(list, n);
                return -1;
            }
        }
        const size_t nameLen = strlen(e->d_name);
        if (len + 1 + nameLen >= sizeof g_treePath) continue;  // a path too long to open is not entered
        g_treePath[len] = '/';
        memcpy(g_treePath + len + 1, e->d_name, nameLen + 1);
        const bool dir = IsDirectory(e, g_treePath);
        int32_t result = 0;
        if (dir) {
            const float mark[] = {static_cast<float>(*x), static_cast<float>(*y - 2),
                                  static_cast<float>(*x + kMarkLength), static_cast<float>(*y - 2)};
            GRL2_AddPoints(&G_drawList2, mark, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);
            *x += kIndent;
            result = ListLevel(x, y, a, len + 1 + nameLen, depth + 1);
        }
        g_treePath[len] = '\0';
        if (result < 0) {
            FreeList(list, n);
            return -1;
        }
        if (dir) *x -= kIndent;
    }
    FreeList(list, n);
    return 0;
}

}  // namespace

void ResetFilesPageState() { g_files = FilesPageState{}; }

int32_t ListDirTree(int32_t* x, int32_t* y, int32_t columnWidth, int32_t rowStep, int32_t newColumnTop,
                    int32_t maxX, int32_t bottomY, const char* path) {
    if (x == nullptr || y == nullptr || path == nullptr) return 0;
    char local[sizeof g_treePath];
    if (PlatformPath(path, local, sizeof local) == nullptr) return 0;
    const size_t len = strnlen(local, sizeof local);
    if (len >= sizeof g_treePath) return 0;
    memcpy(g_treePath, local, len + 1);
    const TreeArea area{columnWidth, rowStep, newColumnTop, maxX, bottomY};
    return ListLevel(x, y, area, len, 0);
}

void FilesMenuPage(int32_t keysEnabled) {
    G_pageId = kPageSetupSelectSave;
    UpdateSoftkeys();
    SetSoftkeyLabel(5, "");
    SetSoftkeyLabel(6, "");
    for (const FilesEntry& e : kEntries) {
        DrawText(kWhite, kItemSize, DT_TEXT_LEFT, kLabelX, static_cast<float>(e.y), "%s", e.text);
        if (e.item == g_files.item)
            DrawText(kYellow, kItemSize, DT_TEXT_RIGHT | DT_BOX, kSelectX, static_cast<float>(e.y), " Press Select ");
    }
    DrawText(kYellow, kItemSize, DT_TEXT_LEFT, kCursorX, static_cast<float>(g_files.cursorY), "*");
    GRL2_SetColorIndex(&G_drawList2, kGrey8);
    const float line[] = {260.0f, 129.0f, 639.0f, 129.0f};
    GRL2_AddPoints(&G_drawList2, line, 2, 2, 0.0f, 0.0f, GRL2_MODE_LINES);

    if (keysEnabled == 0 || G_keyEvent == 0) return;
    const bool menuPage = G_calPage == kCalPageFiles;
    const int i = EntryIndex();
    switch (ShortKey(G_keyEvent)) {
        case kKeyReturn:
            if (menuPage) {
                G_calPage = kCalPageAdmin;
            } else {
                G_calPage = kCalPageFiles;
                MoveTo(0);
            }
            break;
        case kKeyNext:
            if (menuPage) MoveTo(i + 1 < kEntryCount ? i + 1 : i);
            break;
        case kKeyPrev:
            if (menuPage) MoveTo(i > 0 ? i - 1 : 0);
            break;
        case kKeyFourth: G_calPage = kEntries[i].page; break;
        default: break;
    }
    G_keyEvent = 0;
}

void InternalFilesPage(int32_t topY) {
    int64_t used = 0, avail = 0;
    char home[256];
    struct statvfs vfs{};
    if (PlatformPath("/home/root", home, sizeof home) != nullptr && statvfs(home, &vfs) == 0) {
        const int64_t block = static_cast<int64_t>(vfs.f_bsize);
        used = block * static_cast<int64_t>(vfs.f_blocks - vfs.f_bfree);
        avail = block * static_cast<int64_t>(vfs.f_bfree);
    }
    DrawText(kWhite, kSmallSize, DT_TEXT_LEFT, kLabelX, static_cast<float>(topY), "Memory: %lld (Used)   %lld (Avail)",
             static_cast<long long>(used), static_cast<long long>(avail));
    int32_t x = 260;
    int32_t y = topY + 26;
    GRL2_SetColorIndex(&G_drawList2, kGrey8);
    ListDirTree(&x, &y, 90, 13, topY + 26, 540, 447, ".");
}
