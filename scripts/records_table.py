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
  - hands it (or its address) to a copy, fill, format or decompression
    call as the destination (memcpy, memset, snprintf, lzf_decompress, ...);
  - binds a non-const reference or pointer to it or to a part of it
    (`T& r = G_x...`, `T* p = &G_x...`, `T* const p = &G_x`, `auto& r = ...`,
    an array of pointers `T* a[] = {&G_x, ...}`, a range-for `for (T* p :
    {&G_x, ...})` or `for (auto& e : G_x)`), or casts it to one;
  - passes its address (`&G_x...`), the record itself to a reference
    parameter, or an array record to a pointer parameter, where the called
    function, as the folders declare it, takes a non-const pointer or
    reference in that place (GRL2_PenWidth(&G_drawListMap, ...)): the
    function writes through it.
Every other use is a read. An object of a struct with a function-pointer
member is a table of hooks, not a record. Writes through a pointer that a function returns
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
# The copy, fill and format calls of the C library, and liblzf's two, by the
# argument that is their destination.
DESTINATION_CALLS = {"memcpy": 0, "memmove": 0, "memset": 0, "snprintf": 0, "vsnprintf": 0, "strncpy": 0,
                     "strcpy": 0, "strncat": 0, "strcat": 0, "sprintf": 0, "fgets": 0, "fread": 0, "read": 1,
                     "recv": 1, "recvfrom": 1, "lzf_compress": 2, "lzf_decompress": 2}
KEYWORDS = {"if", "while", "for", "switch", "return", "sizeof", "decltype", "alignof", "case", "else", "do",
            "new", "delete", "throw", "static_assert", "noexcept", "operator", "defined", "catch"}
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


def source_files(root, dirs, suffixes):
    for d in dirs:
        for base, _, files in os.walk(os.path.join(root, d)):
            for fn in sorted(files):
                if fn.endswith(suffixes):
                    yield d, os.path.join(base, fn)


def hook_tables(root, dirs):
    """The struct types of the folders' headers with a function-pointer member:
    an object of one is a table of hooks (G_uiHooks, G_serialDrivers), not a
    record, whatever data it holds beside them."""
    names = set()
    for _, path in source_files(root, dirs, (".h",)):
        with open(path, errors="replace") as f:
            text = strip(f.read())
        for m in re.finditer(r"\bstruct\s+([A-Za-z_]\w*)\s*(?::[^{};]*)?\{", text):
            depth, j = 1, m.end()
            while depth and j < len(text):
                depth += text[j] == "{"
                depth -= text[j] == "}"
                j += 1
            if "(*" in text[m.end():j].replace(" ", ""):
                names.add(m.group(1))
    return names


def declarations(root, dirs):
    """name -> header of each extern G_ object of the folders' headers, and
    the set of those declared as arrays."""
    decl, arrays = {}, set()
    hooks = hook_tables(root, dirs)
    for _, path in source_files(root, dirs, (".h",)):
        rel = os.path.relpath(path, root)
        with open(path, errors="replace") as f:
            text = strip(f.read())
        for stmt in re.findall(r"\bextern\b([^;{}]*);", text):
            if '"' in stmt or "(*" in stmt.replace(" ", "") or "HOOK" in stmt:
                continue  # extern "C", function pointers, hook tables
            if re.search(r"\b(REGION_BUILDER|PlatformLogFn)\b", stmt):
                continue
            if any(re.search(r"\b%s\b" % h, stmt) for h in hooks):
                continue  # a table of hooks
            for part in re.sub(r"\{[^}]*\}", "", stmt).split(","):
                part = part.strip()
                body = re.sub(r"\[[^\]]*\]", "", part)
                m = re.search(r"\b(G_[A-Za-z0-9_]+)\s*$", body)
                if m and "(" not in part:
                    decl.setdefault(m.group(1), rel)
                    if re.search(r"\b%s\s*\[" % m.group(1), part):
                        arrays.add(m.group(1))
    return decl, arrays


def matching(t, i, opening, closing):
    """Index of the bracket that closes the one at t[i]."""
    depth = 0
    for j in range(i, len(t)):
        depth += t[j] == opening
        depth -= t[j] == closing
        if depth == 0:
            return j
    return len(t)


def split_top(t):
    """The comma-separated parts of a token list, at the top nesting level."""
    parts, cur, depth = [], [], 0
    for tok in t:
        if tok in ("(", "[", "{", "<"):
            depth += 1
        elif tok in (")", "]", "}", ">"):
            depth -= 1
        elif tok == ">>":
            depth -= 2
        if tok == "," and depth == 0:
            parts.append(cur)
            cur = []
        else:
            cur.append(tok)
    if cur:
        parts.append(cur)
    return parts


def writable(decl_tokens):
    """'*' or '&' when a declaration (a parameter, or what stands before `=`)
    is a pointer or an lvalue reference through which its target may be
    written: its last `*` or `&` is not preceded, on its own level, by const.
    None otherwise."""
    k = len(decl_tokens) - 1
    while k >= 0 and decl_tokens[k] not in ("*", "&"):
        k -= 1
    if k < 0:
        return None
    j = k - 1
    while j >= 0 and decl_tokens[j] not in ("*", "&"):
        j -= 1
    return None if "const" in decl_tokens[j + 1:k] else decl_tokens[k]


def parameter(p):
    """'*' or '&' for a parameter through which the function may write its
    argument (a non-const pointer or reference), '.' for the ellipsis, 'r'
    for any other."""
    if p == [".", ".", "."]:
        return "."
    if "=" in p:
        p = p[:p.index("=")]
    if "(" in p or "&&" in p or len(p) < 2 or p[0] in ("*", "&"):
        return "r"  # a function pointer, a forwarding reference, no declaration
    return writable(p) or "r"


def functions(root, dirs):
    """name -> the parameter lists of every function the folders declare or
    define under that name (outside function bodies), each a list of
    parameter() results."""
    found = {}
    after = {";", "{", "const", "noexcept", "override", "final", "=", "->", "__attribute__", ":"}
    for _, path in source_files(root, dirs, (".cpp", ".h")):
        with open(path, errors="replace") as f:
            t = tokens(strip(f.read()))
        kinds = []  # of each open brace: True where declarations stand (namespace, class)
        start = 0   # the first token of the current statement
        i, n = 0, len(t)
        while i < n:
            tok = t[i]
            if tok == "{":
                stmt = t[start:i]
                scope = (i == 0 or t[i - 1] != "=") and "(" not in stmt and any(
                    k in stmt for k in ("namespace", "struct", "class", "union", "enum", "extern"))
                kinds.append(scope)
                start = i + 1
            elif tok == "}":
                if kinds:
                    kinds.pop()
                start = i + 1
            elif tok == ";":
                start = i + 1
            elif (tok == "(" and all(kinds) and i >= 2 and re.match(r"[A-Za-z_~]", t[i - 1])
                  and t[i - 1] not in KEYWORDS and (re.match(r"[A-Za-z_]", t[i - 2]) or t[i - 2] in ("*", "&", ">", "::"))
                  and t[i - 2] not in KEYWORDS):
                close = matching(t, i, "(", ")")
                if close + 1 < n and t[close + 1] in after:
                    params = [parameter(p) for p in split_top(t[i + 1:close])]
                    if params == ["r"] and t[i + 1:close] == ["void"]:
                        params = []
                    found.setdefault(t[i - 1], []).append(params)
                    i = close
            i += 1
    return found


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


def declaration_before(t, i):
    """The tokens of the declaration that ends just before t[i], back to the
    statement's start (or the opening bracket)."""
    k = i - 1
    while k >= 0 and t[k] not in (";", "{", "}", "(", ",", ")"):
        k -= 1
    return t[k + 1:i]


def binds(decl_tokens):
    """Whether the declaration before `=` (or `:` of a range-for) declares a
    reference or pointer, or an array of them, through which its target may
    be written."""
    d = list(decl_tokens)
    while d and d[-1] == "]":  # an array of them: T* a[2]
        depth, k = 0, len(d) - 1
        while k >= 0:
            depth += d[k] == "]"
            depth -= d[k] == "["
            if depth == 0:
                break
            k -= 1
        d = d[:k]
    if len(d) < 2 or not re.match(r"[A-Za-z_]", d[-1]) or d[-1] in KEYWORDS:
        return False
    return writable(d[:-1]) is not None


def opening(t, i, closing_tokens, opening_tokens):
    """Index of the bracket that opens the list t[i] stands in, and the number
    of the list element t[i] starts, or (None, 0)."""
    depth, index = 0, 0
    k = i - 1
    while k >= 0:
        tok = t[k]
        if tok in (")", "]", "}"):
            depth += 1
        elif tok in ("(", "[", "{"):
            if depth == 0:
                return (k, index) if tok in opening_tokens else (None, 0)
            depth -= 1
        elif tok in (";",) and depth == 0:
            return None, 0
        elif tok == "," and depth == 0:
            index += 1
        k -= 1
    return None, 0


def argument_use(t, start, end, name, arrays, funcs):
    """'w' when the argument t[start:end] (the record, its chain, maybe its
    address) is handed where the callee writes through it, else None."""
    if start < 1 or t[start - 1] not in ("(", ",") or end >= len(t) or t[end] not in (",", ")"):
        return None
    k, index = opening(t, start, (")",), ("(",))
    if k is None or k < 1 or not re.match(r"[A-Za-z_]", t[k - 1]) or t[k - 1] in KEYWORDS:
        return None
    callee = t[k - 1]
    address = t[start] == "&"
    chained = end > start + (2 if address else 1)
    if callee in DESTINATION_CALLS:
        return "w" if DESTINATION_CALLS[callee] == index else None
    for params in funcs.get(callee, []):
        if index < len(params):
            kind = params[index]
        elif params and params[-1] == ".":
            kind = "."
        else:
            continue
        # A pointer parameter takes the address, or an array record whole;
        # a reference parameter takes the record or a part of it.
        if kind == "*" and (address or (name in arrays and not chained)):
            return "w"
        if kind == "&" and not address:
            return "w"
    return None


def element_use(t, start, end):
    """'w' or 'r' when t[start:end] is an element of a braced list that
    initialises a declaration (`T* a[] = {&G_x, ...}`) or that a range-for
    walks (`for (T* p : {&G_x, ...})`); None when it is neither."""
    if start < 1 or t[start - 1] not in ("{", ",") or end >= len(t) or t[end] not in (",", "}"):
        return None
    k, _ = opening(t, start, ("}",), ("{",))
    if k is None or k < 1:
        return None
    if t[k - 1] == "=":
        return "w" if binds(declaration_before(t, k - 1)) else "r"
    if t[k - 1] == ":":
        return "w" if binds(declaration_before(t, k - 1)) else "r"
    return None


def uses(t, name, arrays, funcs):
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
        if before == "=" or (before == ":" and prev != "&"):
            # Bound to a declared reference or pointer (`T* p = &G_x`,
            # `auto& r = G_x`, `for (auto& e : G_x)`), const or not.
            if binds(declaration_before(t, start - 1)):
                yield "w"
                continue
        kind = argument_use(t, start, end, name, arrays, funcs) or element_use(t, start, end)
        yield kind or "r"


def scan(root):
    dirs = folders(root)
    decl, arrays = declarations(root, dirs)
    funcs = functions(root, dirs)
    names = set(decl)
    written, used = {}, {}
    for d, path in source_files(root, dirs, (".cpp", ".h")):
        with open(path, errors="replace") as f:
            t = tokens(strip(f.read()))
        for name in names.intersection(t):
            for kind in uses(t, name, arrays, funcs):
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
