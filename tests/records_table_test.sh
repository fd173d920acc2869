#!/usr/bin/env bash
# The records table of a small tree of its own: a record used in one folder
# only is left out; assignments, increments, copies into it and non-const
# references are writes, const references and plain uses reads; comments,
# texts and declarations are no uses; hooks are no records. Then the table of
# docs/architecture.md must be the one the source tree gives.
set -euo pipefail
script="$1/scripts/records_table.py"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/core" "$tree/engine" "$tree/menus"
printf 'core\nengine\nmenus\n' > "$tree/cmake/layers.txt"
cat > "$tree/core/rec.h" <<'EOF'
#pragma once
struct REC { int a; int b[4]; };
extern REC G_rec, G_other[4];
extern int G_count;  // a count
extern void (*G_hook)();
extern const char* const G_names[3];
EOF
cat > "$tree/core/rec.cpp" <<'EOF'
#include "core/rec.h"
REC G_rec;
REC G_other[4];
int G_count = 0;
void (*G_hook)() = nullptr;
const char* const G_names[3] = {"a", "b", "c"};
void Bump() { ++G_count; }
EOF
cat > "$tree/engine/e.cpp" <<'EOF'
#include <cstring>
#include "core/rec.h"
void Fill(const REC* src) {
    memcpy(&G_other[1], src, sizeof G_other[1]);
    const REC& r = G_rec;   // G_rec = 3 in a comment
    const char* s = "G_count = 1";
    (void)r; (void)s;
    if (G_count == 2) G_hook();
}
EOF
cat > "$tree/menus/m.cpp" <<'EOF'
#include "core/rec.h"
int Read() { return G_rec.b[G_count] + (G_names[0] != nullptr); }
void Set(int v) {
    REC& r = G_rec;
    r.a = v;
    G_other[0].b[2] += v;
}
EOF
cat > "$tree/expected" <<'EOF'
| record | header | written in | read in |
|---|---|---|---|
| `G_count` | core/rec.h | core/ | engine/, menus/ |
| `G_other` | core/rec.h | engine/, menus/ | - |
| `G_rec` | core/rec.h | menus/ | engine/ |
EOF
python3 "$script" --root "$tree" > "$tree/out"
diff -u "$tree/expected" "$tree/out" || { echo "FAIL: the small tree's table"; exit 1; }
python3 "$script" --check "$1/docs/architecture.md" || { echo "FAIL: docs/architecture.md's records table"; exit 1; }
echo "PASS"
