#!/usr/bin/env bash
# The records table of a small tree of its own: a record used in one folder
# only is left out; assignments, increments, copies and decompression into it
# (lzf_decompress; compressing from it is a read) and non-const references
# are writes, const references and plain uses reads; comments,
# texts and declarations are no uses; hooks are no records, nor is a table
# of them (a struct with a function-pointer member). Writes through an
# address are writes: a pointer bound to the record (also a const pointer to
# it, an array of pointers, a range-for over addresses or over the record's
# elements), its address handed to a function that takes a non-const pointer,
# the record to a non-const reference parameter, an array record to a
# non-const pointer parameter; the same through const pointers and references
# are reads. Then the table of docs/architecture.md must be the one the source
# tree gives.
set -euo pipefail
script="$1/scripts/records_table.py"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/core" "$tree/engine" "$tree/menus" "$tree/panel" "$tree/map"
printf 'core\npanel\nengine\nmap\nmenus\n' > "$tree/cmake/layers.txt"
cat > "$tree/core/rec.h" <<'EOF'
#pragma once
struct REC { int a; int b[4]; };
extern REC G_rec, G_other[4];
extern int G_count;  // a count
extern unsigned char G_tile[16];
extern void (*G_hook)();
extern const char* const G_names[3];
// A table of hooks beside a field of data is a hook table all the same.
using StepFn = void (*)(int);
struct KIND { StepFn step; };
struct DRIVERS {
    KIND kinds[4];
    void (*ready)();
};
extern DRIVERS G_drivers;
EOF
cat > "$tree/core/rec.cpp" <<'EOF'
#include "core/rec.h"
REC G_rec;
REC G_other[4];
int G_count = 0;
unsigned char G_tile[16];
void (*G_hook)() = nullptr;
const char* const G_names[3] = {"a", "b", "c"};
DRIVERS G_drivers = {};
void Bump() { ++G_count; }
EOF
cat > "$tree/engine/e.cpp" <<'EOF'
#include <lzf.h>
#include <cstring>
#include "core/rec.h"
void Fill(const REC* src) {
    memcpy(&G_other[1], src, sizeof G_other[1]);
    (void)lzf_decompress(src, 4, G_tile, sizeof G_tile);
    const REC& r = G_rec;   // G_rec = 3 in a comment
    const char* s = "G_count = 1";
    (void)r; (void)s;
    if (G_count == 2) G_hook();
    G_drivers.kinds[1].step = nullptr;
}
EOF
cat > "$tree/menus/m.cpp" <<'EOF'
#include "core/rec.h"
int Read() { return G_rec.b[G_count] + (G_names[0] != nullptr) + (G_drivers.ready != nullptr); }
unsigned Pack(unsigned char* out) { return lzf_compress(G_tile, sizeof G_tile, out, 8); }
void Set(int v) {
    REC& r = G_rec;
    r.a = v;
    G_other[0].b[2] += v;
}
EOF
cat > "$tree/core/list.h" <<'EOF'
#pragma once
struct KNOB { int detents; };
struct LIST { int count; };
extern KNOB G_knobA, G_knobB, G_knobC;
extern LIST G_listA, G_listB, G_listC, G_listD;
extern int G_table[8], G_row[8];
void Append(LIST* list, int value);
int Count(const LIST* list);
void Fill(int* values, int n);
int Sum(const int* values, int n);
void Bump(KNOB& k);
int Peek(const KNOB& k);
EOF
cat > "$tree/core/list.cpp" <<'EOF'
#include "core/list.h"
KNOB G_knobA, G_knobB, G_knobC;
LIST G_listA, G_listB, G_listC, G_listD;
int G_table[8], G_row[8];
void Append(LIST* list, int value) { list->count += value; }
int Count(const LIST* list) { return list->count; }
void Fill(int* values, int n) { values[0] = n; }
int Sum(const int* values, int n) { return values[0] + n; }
void Bump(KNOB& k) { ++k.detents; }
int Peek(const KNOB& k) { return k.detents; }
EOF
cat > "$tree/panel/p.cpp" <<'EOF'
#include "core/list.h"
void Turn(int n) {
    KNOB* knobs[2] = {&G_knobA, &G_knobB};
    knobs[n & 1]->detents += n;
    for (const KNOB* k : {&G_knobC}) (void)k->detents;
    Append(&G_listA, Count(&G_listB));
}
EOF
cat > "$tree/map/m.cpp" <<'EOF'
#include "core/list.h"
void Draw() {
    LIST* const l = &G_listC;
    l->count = 0;
    Fill(G_table, Sum(G_row, 2));
    Bump(G_knobC);
    (void)Peek(G_knobB);
    for (auto& r : G_row) r = 0;
    for (const auto& v : G_table) (void)v;
    const LIST* d = &G_listD;
    (void)d;
}
EOF
cat > "$tree/menus/n.cpp" <<'EOF'
#include "core/list.h"
int Shown() { return Count(&G_listA) + Count(&G_listD) + G_table[1] + G_knobA.detents; }
int Sizes() { return Count(&G_listB) + Count(&G_listC) + G_row[0]; }
EOF
cat > "$tree/expected" <<'EOF'
| record | header | written in | read in |
|---|---|---|---|
| `G_knobA` | core/list.h | panel/ | menus/ |
| `G_knobB` | core/list.h | panel/ | map/ |
| `G_knobC` | core/list.h | map/ | panel/ |
| `G_listA` | core/list.h | panel/ | menus/ |
| `G_listB` | core/list.h | - | panel/, menus/ |
| `G_listC` | core/list.h | map/ | menus/ |
| `G_listD` | core/list.h | - | map/, menus/ |
| `G_row` | core/list.h | map/ | menus/ |
| `G_table` | core/list.h | map/ | menus/ |
| `G_count` | core/rec.h | core/ | engine/, menus/ |
| `G_other` | core/rec.h | engine/, menus/ | - |
| `G_rec` | core/rec.h | menus/ | engine/ |
| `G_tile` | core/rec.h | engine/ | menus/ |
EOF
python3 "$script" --root "$tree" > "$tree/out"
diff -u "$tree/expected" "$tree/out" || { echo "FAIL: the small tree's table"; exit 1; }
python3 "$script" --check "$1/docs/architecture.md" || { echo "FAIL: docs/architecture.md's records table"; exit 1; }
echo "PASS"
