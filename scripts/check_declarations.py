#!/usr/bin/env python3
"""Fails on a declaration in a folder's header whose only definition lies in
a folder above it (cmake/layers.txt): each function and object is declared in
a header of the folder that defines it.

It reads the sources, as the include check does, not the build:
  - in the headers of each folder of cmake/layers.txt, the declarations at
    namespace scope (within named namespaces too, never inside a struct or a
    function): functions without a body, and `extern` objects (a function
    pointer too);
  - in every .cpp and header of those folders, the definitions with external
    linkage: function bodies and objects at namespace scope, not `static`,
    not in an unnamed namespace, not templates.
A function's definition is matched by its name, namespace and number of
parameters (so an overload is told apart), an object's by its name and
namespace. A declaration whose definitions all lie in folders above its own is
printed as file:line and name; one defined in its own folder or below, or
nowhere in these folders (tools/, the tests, generated sources), passes.

  scripts/check_declarations.py [SOURCE_ROOT]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from records_table import matching, source_files, split_top, strip, tokens  # noqa: E402  (one reading of the sources)

CLASS_KEYS = {"struct", "class", "union", "enum"}
NOT_A_NAME = {"decltype", "sizeof", "alignof", "alignas", "noexcept", "return", "operator", "void",
              "int", "char", "bool", "float", "double", "long", "short", "unsigned", "signed", "auto",
              "const", "volatile", "__attribute__", "static_assert"}
SKIPPED = {"typedef", "using", "static_assert", "friend", "template", "namespace"}


def layers(root):
    order = []
    with open(os.path.join(root, "cmake", "layers.txt")) as f:
        for line in f:
            if re.match(r"[a-z]", line):
                order.append(line.split()[0])
    return {d: k for k, d in enumerate(order)}


def lexed(path):
    """The tokens of a file, each with its line (no token spans a line once
    comments and literals are stripped)."""
    with open(path, errors="replace") as f:
        text = strip(f.read())
    return [(tok, n) for n, line in enumerate(text.split("\n"), 1) for tok in tokens(line)]


PAIRS = {"(": ")", "[": "]", "{": "}"}


def closing(t, i):
    """Index of the bracket that closes the one at t[i]."""
    return matching(t, i, t[i], PAIRS[t[i]])


def top_level(t, wanted):
    """Index of the first token of wanted outside brackets, or -1."""
    depth = 0
    for k, tok in enumerate(t):
        if depth == 0 and tok in wanted:
            return k
        if tok in ("(", "[", "{"):
            depth += 1
        elif tok in (")", "]", "}"):
            depth -= 1
    return -1


def without_attributes(t):
    """The tokens without [[...]], __attribute__((...)) and alignas(...)."""
    out, k = [], 0
    while k < len(t):
        if t[k] == "[" and k + 1 < len(t) and t[k + 1] == "[":
            k = closing(t, k) + 1
        elif t[k] in ("__attribute__", "alignas") and k + 1 < len(t) and t[k + 1] == "(":
            k = closing(t, k + 1) + 1
        else:
            out.append(t[k])
            k += 1
    return out


def qualified(t, k):
    """The possibly qualified name that ends at t[k] (A :: B), and its first index."""
    start = k
    while start >= 2 and t[start - 1] == "::" and re.match(r"[A-Za-z_]", t[start - 2]):
        start -= 2
    return "".join(t[start:k + 1]), start


def arity(params):
    """The number of parameters in the tokens between a function's parentheses."""
    return 0 if params == ["void"] else len(split_top(params))


def function_head(t):
    """(name, arity, index of the name) when the statement's tokens declare a
    function (a return type, a name, its parameters), else None."""
    if not t or t[0] in CLASS_KEYS or t[0] in SKIPPED:
        return None
    paren = top_level(t, ("(",))
    if paren < 2 or 0 <= top_level(t, ("=",)) < paren:
        return None
    name_end = paren - 1
    if not re.match(r"[A-Za-z_~]", t[name_end]) or t[name_end] in NOT_A_NAME:
        return None
    name, start = qualified(t, name_end)
    if start == 0 or t[paren + 1:paren + 2] in (["*"], ["&"], ["::"]):
        return None  # no return type (a macro), or a pointer declarator
    close = closing(t, paren)
    return name, arity(t[paren + 1:close]), start


def object_names(t):
    """The names the declarators of an object statement declare."""
    names = []
    for part in split_top(t):
        eq = top_level(part, ("=",))
        if eq >= 0:
            part = part[:eq]
        # (*name)(...) or (&name)[...]: the name inside the first parentheses.
        paren = top_level(part, ("(",))
        if paren >= 0 and part[paren + 1:paren + 2] in (["*"], ["&"]):
            inner = part[paren + 1:closing(part, paren)]
            ids = [x for x in inner if re.match(r"[A-Za-z_]", x) and x != "const"]
            if ids:
                names.append(ids[-1])
            continue
        while part and part[-1] in ("]", "}", "{}"):
            if part[-1] == "{}":
                part = part[:-1]
                continue
            depth, k = 0, len(part) - 1
            opener = "[" if part[-1] == "]" else "{"
            while k >= 0:
                depth += part[k] == part[-1]
                depth -= part[k] == opener
                if depth == 0:
                    break
                k -= 1
            part = part[:k]
        if part and re.match(r"[A-Za-z_]", part[-1]) and part[-1] not in NOT_A_NAME:
            names.append(part[-1])
    return names


def scan(path):
    """(declarations, definitions) of one file: declarations as (line, kind,
    name, arity) with kind 'f' (function) or 'o' (object); definitions as a
    set of (name, arity) for functions and (name, None) for objects."""
    lexed_tokens = lexed(path)
    t = [tok for tok, _ in lexed_tokens]
    lines = [line for _, line in lexed_tokens]
    decls, defs = [], set()
    scopes = []     # 'ns:<name>', 'unnamed', 'linkage'
    stmt, first = [], 0
    i, n = 0, len(t)

    def prefix():
        return "".join(s[3:] + "::" for s in scopes if s.startswith("ns:"))

    def internal():
        return "unnamed" in scopes

    def statement(s, line):
        s = without_attributes(s)
        if not s or s[0] in SKIPPED:
            return
        if s[0] in CLASS_KEYS and ("{}" in s or len(s) <= 3):
            return  # a class's definition or forward declaration
        if s[0] == "extern" and s[1:2] == ["template"]:
            return
        declarator = top_level(s, ("(", "=", "[", "{}"))
        specifiers = s if declarator < 0 else s[:declarator]
        extern = "extern" in specifiers
        static = "static" in specifiers or internal()
        head = function_head(s)
        if head:
            name, count, _ = head
            close = closing(s, top_level(s, ("(",)))
            if s[close + 1:close + 2] == ["="]:
                return  # = delete, = default
            if path.endswith(".h"):
                if not static:
                    decls.append((line, "f", prefix() + name, count))
            elif not static:
                defs.add((prefix() + name, None))  # T x(args): maybe an object
            return
        if "operator" in s:
            return
        definition = not extern or top_level(s, ("=",)) >= 0
        for name in object_names(s):
            if definition:
                if not static:
                    defs.add((prefix() + name, None))
            elif path.endswith(".h"):
                decls.append((line, "o", prefix() + name, None))

    while i < n:
        tok = t[i]
        if tok == "{":
            s = without_attributes(stmt)
            if s[:1] == ["namespace"] or s[:2] == ["inline", "namespace"]:
                names = [x for x in s if x not in ("inline", "namespace", "::")]
                scopes.append("ns:" + "::".join(names) if names else "unnamed")
                stmt = []
                i += 1
                continue
            if s == ["extern"]:  # extern "C" { (the literal is stripped)
                scopes.append("linkage")
                stmt = []
                i += 1
                continue
            end = closing(t, i)
            # A function's body follows its parameters (and a constructor's
            # member initializers, whose braces are not the body); any other
            # brace belongs to the statement: a class, an initializer.
            paren = top_level(s, ("(",))
            body = (paren >= 0 and s[0] not in CLASS_KEYS and s[0] not in SKIPPED
                    and not 0 <= top_level(s, ("=",)) < paren)
            if body and ":" in s[closing(s, paren):] and s[-1] not in (")", "{}"):
                body = False
            if body:
                head = function_head(s)
                if head and not ("static" in s[:head[2]] or internal() or "template" in stmt):
                    name, count, _ = head
                    defs.add((prefix() + name, count))
                stmt = []
            else:
                stmt.append("{}")
            i = end + 1
            continue
        if tok == "}":
            if scopes:
                scopes.pop()
            stmt = []
        elif tok == ";":
            if stmt:
                statement(stmt, lines[first])
            stmt = []
        else:
            if not stmt:
                first = i
            stmt.append(tok)
        i += 1
    return decls, defs


def main(argv):
    root = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.abspath(
        os.path.join(os.path.dirname(__file__), ".."))
    rank = layers(root)
    declared = []              # (file, line, kind, name, arity, folder)
    defined = {}               # (name, arity) -> folders
    for folder, path in source_files(root, rank, (".h", ".cpp")):
        decls, defs = scan(path)
        rel = os.path.relpath(path, root)
        for line, kind, name, count in decls:
            declared.append((rel, line, kind, name, count, folder))
        for key in defs:
            defined.setdefault(key, set()).add(folder)
    bad = 0
    for rel, line, kind, name, count, folder in declared:
        if kind == "f":
            where = defined.get((name, count), set())
        else:
            where = defined.get((name, None), set())
        if where and all(rank[d] > rank[folder] for d in where):
            above = ", ".join(d + "/" for d in sorted(where, key=rank.get))
            print("%s:%d: %s is declared in %s/ and defined only in %s, above it"
                  % (rel, line, name, folder, above))
            bad += 1
    if bad:
        print("declaration check: %d declaration(s) in a header below their definition; "
              "declare each in a header of the folder that defines it" % bad)
        return 1
    print("declaration check: each declaration of the folders' headers is defined in its folder or below")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
