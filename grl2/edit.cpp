// Changing commands of a built (or pushed) list by handle: colours, pen widths,
// clip rectangles, translations, rotations, visibility and vertex counts. None of
// these appends; a refused change leaves the list as it was.
#include <GLES2/gl2.h>
#include <cmath>

#include "core/syslog.h"
#include "grl2/backend.h"
#include "grl2/lists.h"
#include "grl2/palette.h"

namespace {

// A message of an operation's own count: logged, and counted, only while the
// count is below five.
bool FirstFive(uint32_t& count) {
    // The count stops at five and cannot wrap round. The different messages of one operation share
    // it, so five bad handles also silence its wrong-type message.
    if (count >= 5) return false;
    ++count;
    return true;
}

// The sign is tested first, so the cast sees no negative value. An empty list refuses every
// handle.
bool OutOfRange(uint32_t numcmds, int handle) { return handle < 0 || static_cast<uint32_t>(handle) >= numcmds; }

bool IsDrawKind(int16_t type) {
    return type == GRL2_LINES || type == GRL2_TRIANGLES || type == GRL2_TRISTRIP || type == GRL2_TRIFAN;
}

// Exact comparison: a component that differs in its last bit makes another colour.
bool SameColor(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3]; }

}  // namespace

// The colour is held in the vertices as well as in the command, so both are rewritten. The
// command's old colour is the key by which the vertices to repaint are recognised.
int ChangeColorIndex(GRL2_DRAW_LIST* list, int handle, int index) {
    GRL2_LOG_COUNTS& log = G_grl2LogCounts;
    if (OutOfRange(list->numcmds, handle)) {
        if (FirstFive(log.changeColorIndex)) SysLog("GRL2: %s bad handle -- ChangeColorIndex\n", list->name);
        return 0;
    }
    if (index < 0 || index > 255) {
        if (FirstFive(log.changeColorIndex)) SysLog("GRL2: ChangeColorIndex bad color\n");
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[handle];
    if (cmd.type != GRL2_CMD_COLOR) {
        if (FirstFive(log.changeColorIndex)) SysLog("GRL2: %s wrong handle -- ChangeColorIndex\n", list->name);
        return 0;
    }
    const float* newColor = G_palette[index];
    // Copied before the command is overwritten; the vertex loop below still needs the old values.
    float oldColor[4] = {cmd.p[0].f, cmd.p[1].f, cmd.p[2].f, cmd.p[3].f};
    if (SameColor(newColor, oldColor)) return 1;
    for (int c = 0; c < 4; ++c) cmd.p[c].f = newColor[c];

    // The vertices this colour command coloured: those of the drawing commands
    // after it, up to the end of the list or the first end-colour command.
    uint32_t start = 0, count = 0;
    bool found = false;
    for (uint32_t j = static_cast<uint32_t>(handle) + 1; j < list->numcmds; ++j) {
        const GRL2_DRAW_CMD& c = list->cmds[j];
        // A later colour command does not end the scan, so the range can take in vertices of other
        // colours. The comparisons in the repaint loop leave those as they are.
        if (c.type == GRL2_CMD_ENDCOLOR) break;
        // In commands without GRL2_VERTS the parameters mean something else (a pen width, a
        // translation) and must not be read as a vertex range.
        if ((c.flags & GRL2_VERTS) == 0 || c.p[2].u == 0) continue;
        if (!found) {
            start = c.p[0].u;
            found = true;
        }
        // p[2] is summed rather than p[1], which ChangeDrawNumPoints rewrites; vertices left out
        // of drawing for now are therefore repainted too. Adding the counts to one start takes the
        // commands' vertices to lie one after another.
        count += c.p[2].u;
    }
    // Nothing to repaint still counts as success, since the command itself has its new colour.
    if (!found || start >= list->numverts) return 1;
    // Subtracting cannot wrap because start is below numverts here. With 100 vertices, start 90
    // and count 20, the count becomes 10.
    if (count > list->numverts - start) count = list->numverts - start;

    for (uint32_t v = start; v < start + count; ++v) {
        GRL2_VERTEX& vx = list->vertaddr[v];
        // Reads r, g, b and a as an array of four floats, so these members must stay adjacent and
        // in this order in GRL2_VERTEX.
        float* rgba = &vx.r;
        if (SameColor(rgba, oldColor)) {
            for (int c = 0; c < 4; ++c) rgba[c] = newColor[c];
        } else if (static_cast<double>(vx.r) == static_cast<double>(oldColor[0]) * 0.5 &&
                   static_cast<double>(vx.g) == static_cast<double>(oldColor[1]) * 0.5 &&
                   static_cast<double>(vx.b) == static_cast<double>(oldColor[2]) * 0.5 && vx.a == 0.5f) {
            // The half-bright shaded edges of wide arcs.
            vx.r = newColor[0] * 0.5f;
            // Alpha stays at 0.5, so the next colour change recognises these vertices again. An
            // old red of 0.5 is stored here as 0.25; a new red of 1.0 makes it 0.5.
            vx.g = newColor[1] * 0.5f;
            vx.b = newColor[2] * 0.5f;
        }
    }
    // The buffer object has its own copy of the vertices, so the changed range is sent again; a
    // list without one has only the array at vertaddr. Binding and unbinding go through
    // GRL2_BindBuffer to keep the state cache in step with GL.
    if (list->vbo != 0) {
        GRL2_BindBuffer(GL_ARRAY_BUFFER, list->vbo);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(start) * sizeof(GRL2_VERTEX),
                        static_cast<GLsizeiptr>(count) * sizeof(GRL2_VERTEX), &list->vertaddr[start]);
        GRL2_BindBuffer(GL_ARRAY_BUFFER, 0);
        GRL2_CheckGLError("ChangeColorIndex");
    }
    return 1;
}

int ChangePenWidth(GRL2_DRAW_LIST* list, int handle, float width) {
    if (OutOfRange(list->numcmds, handle)) {
        if (FirstFive(G_grl2LogCounts.changePenWidth)) SysLog("GRL2: %s bad handle -- ChangePenWidth\n", list->name);
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[handle];
    if (cmd.type != GRL2_CMD_PENWIDTH) {
        if (FirstFive(G_grl2LogCounts.changePenWidth))
            SysLog("GRL2: %s wrong handle -- ChangePenWidth\n", list->name);
        return 0;
    }
    // The width is a parameter of the command alone, so no vertex changes and nothing is uploaded.
    cmd.p[0].f = width;
    return 1;
}

int ChangeClipRect(GRL2_DRAW_LIST* list, int handle, const GRL2_RECT& rect) {
    if (OutOfRange(list->numcmds, handle)) {
        SysLog("GRL2: %s bad handle -- ChangeClipRect\n", list->name);  // every time
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[handle];
    if (cmd.type != GRL2_CMD_CLIP_ON) {
        if (FirstFive(G_grl2LogCounts.changeClipRect))
            SysLog("GRL2: %s wrong handle -- ChangeClipRect\n", list->name);
        return 0;
    }
    // The rectangle is stored in scissor form, packed into the first two parameters. The type
    // check above matters because other commands keep colours or offsets there.
    GRL2_RectToScissor(rect, &cmd.p[0], &cmd.p[1]);
    return 1;
}

int ChangeTranslate(GRL2_DRAW_LIST* list, int handle, float x, float y) {
    // The range test has to come first: it keeps cmds from being indexed with a bad handle. Both
    // command types hold their offset in p[0] and p[1], so one function serves both.
    if (OutOfRange(list->numcmds, handle) ||
        (list->cmds[handle].type != GRL2_CMD_TRANSLATE && list->cmds[handle].type != GRL2_CMD_TRANSROT)) {
        if (FirstFive(G_grl2LogCounts.changeTranslate))
            SysLog("GRL2: %s bad handle:%d -- translate\n", list->name, handle);
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[handle];
    // The offset replaces the old one and is not added to it. On a GRL2_CMD_TRANSROT command the
    // rotation in p[2] and p[3] is kept.
    cmd.p[0].f = GRL2_NdcDX(x);
    cmd.p[1].f = GRL2_NdcDY(y);
    return 1;
}

int ChangeRotate(GRL2_DRAW_LIST* list, int handle, float angle) {
    if (OutOfRange(list->numcmds, handle)) {
        if (FirstFive(G_grl2LogCounts.changeRotate)) SysLog("GRL2: %s bad handle ChangeRotate\n", list->name);
        SysLog("GRL2: %s bad handle -- rotate\n", list->name);  // every time
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[handle];
    if (cmd.type != GRL2_CMD_TRANSROT) {
        if (FirstFive(G_grl2LogCounts.changeRotate))
            SysLog("GRL2: %s invalid handle -- ChangeRotate\n", list->name);
        return 0;
    }
    // The angle is in radians and is stored as sine and cosine: 0 gives 0 and 1. The offset in
    // p[0] and p[1] stays.
    cmd.p[2].f = sinf(angle);
    cmd.p[3].f = cosf(angle);
    return 1;
}

int ChangeTransRot(GRL2_DRAW_LIST* list, int handle, float x, float y, float angle) {
    if (OutOfRange(list->numcmds, handle)) {
        if (FirstFive(G_grl2LogCounts.changeTransRot))
            SysLog("GRL2: %s bad handle:%d -- ChangeTransRot\n", list->name, handle);
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[handle];
    if (cmd.type != GRL2_CMD_TRANSROT) {
        if (FirstFive(G_grl2LogCounts.changeTransRot))
            SysLog("GRL2: %s wrong handle:%d -- ChangeTransRot\n", list->name, handle);
        return 0;
    }
    // Sets all four parameters at once, with the same layout as ChangeTranslate and ChangeRotate,
    // so the three can be mixed on one command.
    cmd.p[0].f = GRL2_NdcDX(x);
    cmd.p[1].f = GRL2_NdcDY(y);
    cmd.p[2].f = sinf(angle);
    cmd.p[3].f = cosf(angle);
    return 1;
}

int ChangeSkip(GRL2_DRAW_LIST* list, int handle, int show) {
    if (OutOfRange(list->numcmds, handle)) {
        if (FirstFive(G_grl2LogCounts.changeSkip)) SysLog("GRL2: %s bad handle ChangeSkip\n", list->name);
        return 0;
    }
    // Index 0 is in range but refused, so the first command of a list cannot be hidden or shown
    // through this function.
    if (handle == 0) {
        if (FirstFive(G_grl2LogCounts.changeSkip)) SysLog("GRL2: %s invalid handle ChangeSkip\n", list->name);
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[handle];
    // Only the GRL2_SKIP bit changes. GRL2_VERTS must survive, as ChangeColorIndex finds a
    // command's vertices by it, and it repaints hidden commands too.
    if (show == 0)
        cmd.flags = static_cast<uint16_t>(cmd.flags | GRL2_SKIP);
    else
        cmd.flags = static_cast<uint16_t>(cmd.flags & ~GRL2_SKIP);
    return 1;
}

int ChangeDrawNumPoints(GRL2_DRAW_LIST* list, int handle, uint32_t count) {
    GRL2_LOG_COUNTS& log = G_grl2LogCounts;
    if (OutOfRange(list->numcmds, handle)) {
        if (FirstFive(log.changeDrawNumPoints)) SysLog("GRL2: %s bad handle ChangeDrawNumPoints\n", list->name);
        return 0;
    }
    if (handle == 0) {
        if (FirstFive(log.changeDrawNumPoints))
            SysLog("GRL2: %s invalid handle ChangeDrawNumPoints\n", list->name);
        return 0;
    }
    GRL2_DRAW_CMD& cmd = list->cmds[handle];
    // Other command types use p[1] for something else, such as the y offset of a translation,
    // which a count would overwrite.
    if (!IsDrawKind(cmd.type)) {
        if (FirstFive(log.changeDrawNumPoints)) SysLog("GRL2: %s bad handle ChangeDrawNumPoints\n", list->name);
        SysLog("GRL2: %s numpoints command not draw type\n", list->name);  // every time
        return 0;
    }
    // p[2] keeps its value, so a later colour change still reaches every vertex of the command,
    // including those this count leaves out.
    cmd.p[1].u = count;
    return 1;
}

int ChangeTranslateText(GRL2_FONT_LIST* list, int handle, float x, float y) {
    if (OutOfRange(list->numcmds, handle)) {
        if (FirstFive(G_grl2LogCounts.changeTranslateText))
            SysLog("GRL2: %s bad font handle (%d %d) -- rotate\n", list->name, static_cast<int>(list->numcmds), handle);
        return 0;
    }
    GRL2_FONT_CMD& cmd = list->cmds[handle];
    // Unlike ChangeTranslate, this accepts a single command type; the offset is converted and
    // stored in the same way.
    if (cmd.type != GRL2_FONT_TRANSLATE) {
        if (FirstFive(G_grl2LogCounts.changeTranslateText))
            SysLog("GRL2: %s wrong font handle -- rotate\n", list->name);
        return 0;
    }
    cmd.p[0].f = GRL2_NdcDX(x);
    cmd.p[1].f = GRL2_NdcDY(y);
    return 1;
}

int ChangeSkipText(GRL2_FONT_LIST* list, int handle, int show) {
    // Handle 0 first: a font list's first command has index 0, which is also
    // what a refused append returns.
    if (handle == 0) {
        if (FirstFive(G_grl2LogCounts.changeSkipText))
            SysLog("GRL2: %s invalid handle ChangeSkipText\n", list->name);
        return 0;
    }
    if (OutOfRange(list->numcmds, handle)) {
        if (FirstFive(G_grl2LogCounts.changeSkipText)) SysLog("GRL2: %s bad handle ChangeSkipText\n", list->name);
        return 0;
    }
    GRL2_FONT_CMD& cmd = list->cmds[handle];
    // As in ChangeSkip, the other flag bits are kept and any show value but 0 makes the command
    // visible. The font command's flags are wider, hence the 32-bit mask.
    if (show == 0)
        cmd.flags |= GRL2_SKIP;
    else
        cmd.flags &= ~static_cast<uint32_t>(GRL2_SKIP);
    return 1;
}
