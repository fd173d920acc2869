// Appends to draw lists and font lists: the common room and lock checks and the
// operations that append one state command each.
#include <cmath>
#include <cstring>

#include "core/syslog.h"
#include "grl2/lists.h"
#include "grl2/palette.h"

GRL2_LOG_COUNTS G_grl2LogCounts;
GRL2_FONT_LIST* G_curFontList = &G_fontList;

namespace {

// Refused appends: every refusal is counted, only the first four are logged.
bool DrawRefusalLogged() { return ++G_grl2LogCounts.drawAppend <= 4; }
bool FontRefusalLogged() { return ++G_grl2LogCounts.fontAppend <= 4; }

GRL2_DRAW_CMD& LastCmd(GRL2_DRAW_LIST* list) { return list->cmds[list->numcmds - 1]; }
int LastHandle(const GRL2_DRAW_LIST* list) { return static_cast<int>(list->numcmds) - 1; }

// Appends a command of a kind that owns no vertices; returns its handle or 0.
GRL2_DRAW_CMD* AppendState(GRL2_DRAW_LIST* list, int kind, uint16_t flags, const char* caller) {
    if (!GRL2_AddCommand(list, kind, flags, 0, caller)) return nullptr;
    return &LastCmd(list);
}

GRL2_FONT_CMD* AppendFontState(GRL2_FONT_LIST* list, uint32_t kind, const char* caller) {
    if (!GRL2_AddFontCommand(list, kind, 0, caller)) return nullptr;
    return &list->cmds[list->numcmds - 1];
}

// A float truncated towards zero into a signed 16-bit value; values beyond the
// range of int are held at its ends first.
int16_t TruncShort(float v) {
    if (std::isnan(v)) return 0;
    double d = std::trunc(static_cast<double>(v));
    if (d < -2147483648.0) d = -2147483648.0;
    if (d > 2147483647.0) d = 2147483647.0;
    return static_cast<int16_t>(static_cast<int32_t>(d));
}

}  // namespace

void GRL2_RectToScissor(const GRL2_RECT& rect, GRL2_WORD* p0, GRL2_WORD* p1) {
    int16_t x = rect.x0;
    int16_t y = static_cast<int16_t>(480 - rect.y1);
    int16_t w = static_cast<int16_t>(rect.x1 - rect.x0);
    int16_t h = static_cast<int16_t>(std::abs(rect.y1 - rect.y0));
    p0->u = GRL2_PackShorts(x, y);
    p1->u = GRL2_PackShorts(w, h);
}

// ---- draw lists -----------------------------------------------------------

int GRL2_AddCommand(GRL2_DRAW_LIST* list, int kind, uint16_t flags, uint32_t n, const char* callerName) {
    // The vertex appends write loops and strips as separate segments.
    if ((kind == GRL2_LINE_LOOP || kind == GRL2_LINE_STRIP) && n > 0) kind = GRL2_LINES;
    if (list->locked) {
        if (DrawRefusalLogged()) SysLog("GRL2: %s -- %s list locked\n", list->name, callerName);
        return 0;
    }
    // A list without room refuses this one append and keeps what it holds: a
    // page's static layer must not vanish because one more shape did not fit.
    if (static_cast<uint64_t>(list->numverts) + kGrl2Margin + n > list->maxverts) {
        if (DrawRefusalLogged()) SysLog("GRL2: %s -- %s out of vertices\n", list->name, callerName);
        return 0;
    }
    if (list->numcmds + kGrl2Margin > kGrl2MaxCmds) {
        if (DrawRefusalLogged()) SysLog("GRL2: %s -- %s out of commands\n", list->name, callerName);
        return 0;
    }
    if (list->vertaddr == nullptr) {
        if (DrawRefusalLogged()) SysLog("GRL2: %s -- %s no vertices pointer (yet)\n", list->name, callerName);
        return 0;
    }
    if ((flags & GRL2_VERTS) != 0 && n == 0) {
        ++G_grl2LogCounts.drawAppend;
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[list->numcmds];
    cmd = GRL2_DRAW_CMD{};
    cmd.type = static_cast<int16_t>(kind);
    cmd.flags = flags;
    if (n > 0) cmd.p[0].u = list->numverts;
    ++list->numcmds;
    return 1;
}

void GRL2_CommitVertices(GRL2_DRAW_LIST* list, uint32_t n) {
    if (n == 0 || list->numcmds == 0) return;
    if (static_cast<uint64_t>(list->numverts) + n > list->maxverts) return;  // never past the array
    GRL2_DRAW_CMD& cmd = LastCmd(list);
    cmd.p[1].u = n;
    cmd.p[2].u = n;
    list->numverts += n;
    if (list->numverts > list->most) list->most = list->numverts;
}

int GRL2_SetColorIndex(GRL2_DRAW_LIST* list, int index) {
    // An index outside the palette would read past it.
    if (index < 0 || index > 255) {
        if (DrawRefusalLogged()) SysLog("GRL2: %s -- GRL2_SetColorIndex bad color %d\n", list->name, index);
        return 0;
    }
    GRL2_DRAW_CMD* cmd = AppendState(list, GRL2_CMD_COLOR, 0, "GRL2_SetColorIndex");
    if (cmd == nullptr) return 0;
    for (int c = 0; c < 4; ++c) {
        cmd->p[c].f = G_palette[index][c];
        list->color[c] = G_palette[index][c];
    }
    return LastHandle(list);
}

int GRL2_EndColorIndex(GRL2_DRAW_LIST* list) {
    GRL2_DRAW_CMD* cmd = AppendState(list, GRL2_CMD_ENDCOLOR, 0, "GRL2_EndColorIndex");
    if (cmd == nullptr) return 0;
    for (int c = 0; c < 4; ++c) cmd->p[c].f = list->color[c];
    return LastHandle(list);
}

int GRL2_PenWidth(GRL2_DRAW_LIST* list, float width) {
    GRL2_DRAW_CMD* cmd = AppendState(list, GRL2_CMD_PENWIDTH, 0, "GRL2_PenWidth");
    if (cmd == nullptr) return 0;
    cmd->p[0].f = width;
    return LastHandle(list);
}

int GRL2_SetClipRect(GRL2_DRAW_LIST* list, const GRL2_RECT* rect) {
    if (rect == nullptr) {
        return AppendState(list, GRL2_CMD_CLIP_OFF, 0, "GRL2_SetClipRect (Off)") != nullptr ? LastHandle(list) : 0;
    }
    GRL2_DRAW_CMD* cmd = AppendState(list, GRL2_CMD_CLIP_ON, 0, "GRL2_SetClipRect (On)");
    if (cmd == nullptr) return 0;
    GRL2_RectToScissor(*rect, &cmd->p[0], &cmd->p[1]);
    return LastHandle(list);
}

int GRL2_Translate(GRL2_DRAW_LIST* list, float x, float y) {
    GRL2_DRAW_CMD* cmd = AppendState(list, GRL2_CMD_TRANSLATE, 0, "GRL2_Translate");
    if (cmd == nullptr) return 0;
    cmd->p[0].f = GRL2_NdcDX(x);
    cmd->p[1].f = GRL2_NdcDY(y);
    return LastHandle(list);
}

int GRL2_TRSOff(GRL2_DRAW_LIST* list) {
    return AppendState(list, GRL2_CMD_TRS_OFF, 0, "GRL2_TRSOff") != nullptr ? LastHandle(list) : 0;
}

int GRL2_TransRot(GRL2_DRAW_LIST* list, float x, float y, float angle) {
    GRL2_DRAW_CMD* cmd = AppendState(list, GRL2_CMD_TRANSROT, 0, "GRL2_TransRot");
    if (cmd == nullptr) return 0;
    cmd->p[0].f = GRL2_NdcDX(x);
    cmd->p[1].f = GRL2_NdcDY(y);
    cmd->p[2].f = sinf(angle);
    cmd->p[3].f = cosf(angle);
    return LastHandle(list);
}

int GRL2_NOOP(GRL2_DRAW_LIST* list) {
    return AppendState(list, GRL2_CMD_NOOP, 0, "GRL2_NOOP") != nullptr ? LastHandle(list) : 0;
}

int GRL2_GetColorIndex(const GRL2_DRAW_LIST* list) {
    for (int i = 0; i < 256; ++i) {
        if (G_palette[i][0] == list->color[0] && G_palette[i][1] == list->color[1] &&
            G_palette[i][2] == list->color[2] && G_palette[i][3] == list->color[3])
            return i;
    }
    return kColorNoMatch;
}

float GRL2_GetPenWidth(const GRL2_DRAW_LIST* list) {
    for (uint32_t i = list->numcmds; i-- > 1;) {
        if (list->cmds[i].type == GRL2_CMD_PENWIDTH) return list->cmds[i].p[0].f;
    }
    return 0.0f;
}

int GRL2_Jump(GRL2_DRAW_LIST* list, uint16_t flags) {
    if (AppendState(list, GRL2_CMD_JUMP, flags, "GRL2_Jump") == nullptr) return 0;
    list->openJump = list->numcmds - 1;
    return LastHandle(list);
}

void JumpEnd(GRL2_DRAW_LIST* list) {
    uint32_t j = list->openJump;
    if (j < list->numcmds && list->cmds[j].type == GRL2_CMD_JUMP) {
        list->cmds[j].p[0].u = (list->numcmds - 1) - j;
        list->openJump = list->numcmds;  // holds no jump yet: a second JumpEnd finds no group
        return;
    }
    if (G_grl2LogCounts.jumpEnd < 5) {
        ++G_grl2LogCounts.jumpEnd;
        SysLog("GRL2: %s JumpEnd No Start\n", list->name);
    }
}

// ---- font lists -----------------------------------------------------------

int GRL2_AddFontCommand(GRL2_FONT_LIST* list, uint32_t kind, uint32_t n, const char* callerName) {
    // A pushed list refuses the append and stays as it is, still drawn: a stray
    // text must not blank the static texts of a page until its next layout.
    if (list->locked) {
        if (FontRefusalLogged()) SysLog("GRL2: %s -- %s fontlist locked\n", list->name, callerName);
        return 0;
    }
    // From here on the list differs from what its buffer object holds (also
    // when the append is refused for room): not drawn from it until pushed.
    list->dirty = 1;
    if (static_cast<uint64_t>(list->numverts) + kGrl2Margin + n > list->maxverts) {
        if (FontRefusalLogged()) SysLog("GRL2: %s -- %s out of vertices\n", list->name, callerName);
        return 0;
    }
    if (list->numcmds + kGrl2Margin > kGrl2MaxCmds) {
        if (FontRefusalLogged()) SysLog("GRL2: %s -- %s out of commands\n", list->name, callerName);
        return 0;
    }
    if (list->vertaddr == nullptr) {
        if (FontRefusalLogged())
            SysLog("GRL2: %s -- %s no font vertices pointer (yet)\n", list->name, callerName);
        return 0;
    }
    GRL2_FONT_CMD& cmd = list->cmds[list->numcmds];
    cmd = GRL2_FONT_CMD{};
    cmd.type = kind;
    if (n > 0) cmd.p[0].u = list->numverts;
    ++list->numcmds;
    return 1;
}

int GRL2_ClipText(GRL2_FONT_LIST* list, const GRL2_RECT* rect) {
    if (rect == nullptr) {
        return AppendFontState(list, GRL2_FONT_CLIP_OFF, "GRL2_ClipText (Off)\n") != nullptr
                   ? static_cast<int>(list->numcmds) - 1
                   : 0;
    }
    GRL2_FONT_CMD* cmd = AppendFontState(list, GRL2_FONT_CLIP_ON, "GRL2_ClipText (On)\n");
    if (cmd == nullptr) return 0;
    GRL2_RectToScissor(*rect, &cmd->p[0], &cmd->p[1]);
    return static_cast<int>(list->numcmds) - 1;
}

int GRL2_TranslateFont(GRL2_FONT_LIST* list, float x, float y) {
    GRL2_FONT_CMD* cmd = AppendFontState(list, GRL2_FONT_TRANSLATE, "GRL2_TranslateFont");
    if (cmd == nullptr) return 0;
    cmd->p[0].f = GRL2_NdcDX(x);
    cmd->p[1].f = GRL2_NdcDY(y);
    return static_cast<int>(list->numcmds) - 1;
}

int GRL2_ChangeTextureText(GRL2_FONT_LIST* list, uint32_t texture) {
    GRL2_FONT_CMD* cmd = AppendFontState(list, GRL2_FONT_TEXTURE, "GRL2_ChangeTextureText");
    if (cmd == nullptr) return 0;
    cmd->p[0].u = texture;
    return static_cast<int>(list->numcmds) - 1;
}

int GRL2_ChangeClipRect(GRL2_FONT_LIST* list, float x, float y, float width, float height) {
    GRL2_FONT_CMD* cmd = AppendFontState(list, GRL2_FONT_CLIP_CHANGE, "GRL2_ChangeClipRect");
    if (cmd == nullptr) return 0;
    cmd->p[0].u = GRL2_PackShorts(TruncShort(x), TruncShort(y));
    cmd->p[1].u = GRL2_PackShorts(TruncShort(width), TruncShort(height));
    return static_cast<int>(list->numcmds) - 1;
}

void GRL2_SetCurFontList(GRL2_FONT_LIST* list) { G_curFontList = list; }
