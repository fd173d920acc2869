#!/usr/bin/env python3
"""Writes the table of the shared records from the code.

A shared record is a `G_` object declared `extern` in a header of a folder of
cmake/layers.txt (or satwxd/) and used in more than one folder. For each one
the table gives its header, the folders whose code writes it and the folders
that only read it. Hook variables (function pointers and the tables of them)
are not records: docs/architecture.md lists them in the hooks table.

A folder writes a record where its code
  - assigns to it or to a part of it (`=`, `+=`, ... after the name and its
    `.field`, `->field` and `[index]` chain), increments or decrements it;
  - hands it (or its address) to a copy, fill or format call as the
    destination (memcpy, memset, snprintf, ...);
  - binds a non-const reference or pointer to it (`T& r = G_x...`,
    `T* p = &G_x...`, `auto& r = ...`) or casts it to one.
Every other use is a read. Writes through a pointer that a function returns
are not seen: the table shows who names the record.

  scripts/records_table.py              prints the table
  scripts/records_table.py --check DOC  fails when DOC's table differs
  scripts/records_table.py --write DOC  puts the table into DOC
The table sits in DOC between the lines BEGIN and END below.
"""
import os
import re
import sys

BEGIN = "<!-- records table: written by scripts/records_table.py, do not edit -->"
END = "<!-- end of the records table -->"

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
DESTINATION_CALLS = {"memcpy", "memmove", "memset", "snprintf", "vsnprintf", "strncpy", "strcpy",
                     "strncat", "strcat", "sprintf", "fgets", "read", "recv", "recvfrom", "fread"}
ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "|=", "&=", "^=", "<<=", ">>="}

TOKEN = re.compile(r"""
    (?P<id>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<num>\d[\w.']*)
  | (?P<op><<=|>>=|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|%=|\|=|&=|\^=|::|[-+*/%&|^!~=<>?:;,.(){}\[\]#])
""", re.X)


def folders(root):
    out = []
    with open(os.path.join(root, "cmake", "layers.txt")) as f:
        for line in f:
            if re.match(r"[a-z]", line):
                out.append(line.split()[0])
    out.append("satwxd")
    return [d for d in out if os.path.isdir(os.path.join(root, d))]


def strip(text):
    """The text without comments, string and character literals, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            if c == '"' and i > 0 and text[i - 1] == "R":
                m = re.match(r'"([^(]*)\(', text[i:])
                end = text.find(")" + m.group(1) + '"', i) if m else -1
                j = n if end < 0 else end + len(m.group(1)) + 2
            else:
                j = i + 1
                while j < n and text[j] != c:
                    j += 2 if text[j] == "\\" else 1
                j += 1
            out.append(c + c)
            i = j
        elif c == "#" and (i == 0 or text[i - 1] == "\n"):
            j = text.find("\n", i)  # preprocessor lines say nothing of records
            while j > 0 and text[j - 1] == "\\":
                j = text.find("\n", j + 1)
            i = n if j < 0 else j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def tokens(text):
    return [m.group(0) for m in TOKEN.finditer(text)]


def declarations(root, dirs):
    """name -> header of each extern G_ object of the folders' headers."""
    decl = {}
    for d in dirs:
        for base, _, files in os.walk(os.path.join(root, d)):
            for fn in sorted(files):
                if not fn.endswith(".h"):
                    continue
                path = os.path.join(base, fn)
                rel = os.path.relpath(path, root)
                with open(path, errors="replace") as f:
                    text = strip(f.read())
                for stmt in re.findall(r"\bextern\b([^;{}]*);", text):
                    if '"' in stmt or "(*" in stmt.replace(" ", "") or "HOOK" in stmt:
                        continue  # extern "C", function pointers, hook tables
                    if re.search(r"\b(REGION_BUILDER|PlatformLogFn)\b", stmt):
                        continue
                    body = re.sub(r"\[[^\]]*\]", "", stmt)
                    body = re.sub(r"\{[^}]*\}", "", body)
                    for part in body.split(","):
                        m = re.search(r"\b(G_[A-Za-z0-9_]+)\s*$", part.strip())
                        if m and "(" not in part:
                            decl.setdefault(m.group(1), rel)
    return decl


def skip_chain(t, j):
    """Index after the .field, ->field, [index] chain that starts at j."""
    n = len(t)
    while j < n:
        if t[j] in (".", "->") and j + 1 < n:
            j += 2
        elif t[j] == "[":
            depth = 0
            while j < n:
                depth += t[j] == "["
                depth -= t[j] == "]"
                j += 1
                if depth == 0:
                    break
        else:
            break
    return j


def declared_const(t, i):
    """Whether the declaration whose initializer starts after t[i] ('=') is const."""
    k = i - 1
    while k >= 0 and t[k] not in (";", "{", "}", "(", ",", ")"):
        if t[k] == "const":
            return True
        k -= 1
    return False


def binds_name(t, i):
    """Whether t[i] ('=') initialises a reference or pointer declared before it."""
    return i >= 2 and re.match(r"[A-Za-z_]", t[i - 1]) and t[i - 2] in ("&", "*")


def call_of_argument(t, i):
    """The name of the call whose first argument starts at token i, or None."""
    if i >= 2 and t[i - 1] == "(" and re.match(r"[A-Za-z_]", t[i - 2]):
        return t[i - 2]
    return None


def uses(t, name):
    """Yields 'w' or 'r' for each use of name in the token list t."""
    depth_kinds = []
    for i, tok in enumerate(t):
        if tok == "{":
            ns = i >= 1 and (t[i - 1] == "namespace" or (i >= 2 and t[i - 2] == "namespace")
                             or (i >= 2 and t[i - 2] == "extern"))
            depth_kinds.append("ns" if ns else "blk")
            continue
        if tok == "}":
            if depth_kinds:
                depth_kinds.pop()
            continue
        if tok != name:
            continue
        if "blk" not in depth_kinds:
            # File scope: a declaration or the definition, which are no use,
            # or the initializer of another object (a table of addresses).
            k = i - 1
            while k >= 0 and t[k] not in (";", "{", "}", "="):
                k -= 1
            if k < 0 or t[k] != "=":
                continue
        prev = t[i - 1] if i else ""
        if prev in ("sizeof", "decltype"):
            continue
        if prev in ("++", "--"):
            yield "w"
            continue
        if prev == "(" and i >= 2 and t[i - 2] in ("sizeof", "decltype"):
            continue
        if prev == "(" and i >= 2 and t[i - 2] == ">":
            # A cast: a non-const pointer or reference made of the record
            # is taken to write it.
            k, depth = i - 2, 0
            while k >= 0:
                depth += t[k] == ">"
                depth -= t[k] == "<"
                if depth == 0:
                    break
                k -= 1
            target = t[k + 1:i - 2]
            if k >= 1 and t[k - 1].endswith("_cast") and ("*" in target or "&" in target):
                yield "r" if "const" in target else "w"
                continue
        end = skip_chain(t, i + 1)
        after = t[end] if end < len(t) else ""
        if after in ASSIGNMENTS or after in ("++", "--"):
            yield "w"
            continue
        start = i - 1 if prev == "&" else i
        before = t[start - 1] if start >= 1 else ""
        if call_of_argument(t, start) in DESTINATION_CALLS:
            yield "w"
            continue
        if before == "=" and binds_name(t, start - 1):
            yield "r" if declared_const(t, start - 1) else "w"
            continue
        yield "r"


def scan(root):
    dirs = folders(root)
    decl = declarations(root, dirs)
    names = set(decl)
    written, used = {}, {}
    for d in dirs:
        for base, _, files in os.walk(os.path.join(root, d)):
            for fn in sorted(files):
                if not fn.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(base, fn), errors="replace") as f:
                    t = tokens(strip(f.read()))
                for name in names.intersection(t):
                    for kind in uses(t, name):
                        used.setdefault(name, set()).add(d)
                        if kind == "w":
                            written.setdefault(name, set()).add(d)
    return dirs, decl, written, used


def table(root):
    dirs, decl, written, used = scan(root)
    order = {d: k for k, d in enumerate(dirs)}
    rows = []
    for name in sorted(decl, key=lambda n: (decl[n], n.lower())):
        folders_used = used.get(name, set())
        if len(folders_used) < 2:
            continue
        w = sorted(written.get(name, set()), key=order.get)
        r = sorted(folders_used - set(w), key=order.get)
        rows.append((name, decl[name], w, r))
    lines = ["| record | header | written in | read in |", "|---|---|---|---|"]
    for name, header, w, r in rows:
        lines.append("| `%s` | %s | %s | %s |" % (
            name, header, ", ".join(x + "/" for x in w) or "-", ", ".join(x + "/" for x in r) or "-"))
    return "\n".join(lines) + "\n"


def replace_block(doc, text):
    with open(doc) as f:
        content = f.read()
    a = content.find(BEGIN)
    b = content.find(END)
    if a < 0 or b < a:
        sys.exit("%s: no records table between the lines\n%s\n%s" % (doc, BEGIN, END))
    return content, content[:a] + BEGIN + "\n\n" + text + "\n" + content[b:]


def main(argv):
    root = ROOT
    args = argv[1:]
    if args and args[0] == "--root":
        root, args = os.path.abspath(args[1]), args[2:]
    text = table(root)
    if not args:
        sys.stdout.write(text)
        return 0
    if len(args) != 2 or args[0] not in ("--check", "--write"):
        sys.exit(__doc__)
    old, new = replace_block(args[1], text)
    if args[0] == "--write":
        if new != old:
            with open(args[1], "w") as f:
                f.write(new)
        return 0
    if new != old:
        import difflib
        sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), new.splitlines(True),
                                                   args[1], "the code"))
        print("records table: %s differs from the code; scripts/records_table.py --write %s"
              % (args[1], args[1]))
        return 1
    print("records table: %s matches the code" % args[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
