#!/usr/bin/env python3
"""Builds the cvx binding table from the public header and the buffer size rules.

Every CVX_ declaration of corvex.h becomes one Lua function: its parameter names, C types and
comment come from the header, and every pointer parameter must have a size rule in
size_rules.txt (the bytes the library reads or writes through it). A pointer parameter
without a rule, or a rule for a parameter the header does not have, stops the build.

  gen_bindings.py HEADER RULES OUT.h        write the generated table
  gen_bindings.py HEADER RULES --signatures print the signatures `cvx --list` must show
"""
import re
import sys

# C type -> (kind, how the thunk converts argument i)
SCALARS = {
    "int32_t": ("int", "c.int32({i})"),
    "uint32_t": ("uint", "c.uint32({i})"),
    "float": ("number", "c.real({i})"),
    "const char*": ("string", "c.text({i})"),
}
POINTERS = {
    "const uint8_t*": ("in", "c.input({i})"),
    "const void*": ("in", "c.input({i})"),
    "uint8_t*": ("out", "c.output({i})"),
    "void*": ("out", "c.output({i})"),
    "int32_t*": ("out", "reinterpret_cast<int32_t*>(c.output({i}))"),
}
RESULTS = {"void", "int32_t", "uint32_t", "uint8_t", "const char*", "void*"}
# Engine figures a rule may name, and the call that reads each.
FIGURES = {
    "PW": "c.info(CVX_INFO_WIDTH)",
    "PH": "c.info(CVX_INFO_HEIGHT)",
    "SX": "c.info(CVX_INFO_SCALE_X)",
    "SY": "c.info(CVX_INFO_SCALE_Y)",
    "VW": "c.info(CVX_INFO_VIEW_WIDTH)",
    "VH": "c.info(CVX_INFO_VIEW_HEIGHT)",
    "LW": "c.info(CVX_INFO_LAYER_WIDTH)",
    "LH": "c.info(CVX_INFO_LAYER_HEIGHT)",
    "NW": "Big(CVX_GetNewRGBAWidth())",
    "NH": "Big(CVX_GetNewRGBAHeight())",
}
HELPERS = {"rows", "packed", "bytes", "display", "rect"}


class Refused(Exception):
    pass


def norm_type(t):
    t = re.sub(r"\s+", " ", t.strip())
    return re.sub(r"\s*\*", "*", t)


def parse_header(text):
    decl = re.compile(
        r"CVX_API\s+(?P<ret>[^;]*?)\s*CVX_CALL\s+CVX_(?P<name>\w+)\s*\((?P<params>[^)]*)\)"
        r"\s*CVX_NOEXCEPT\s*;")
    comment = re.compile(r"/\*((?:(?!\*/).)*)\*/\s*((?:#define[^\n]*\n\s*)*)", re.S)
    section = ""
    exports = []
    pos = 0
    for m in decl.finditer(text):
        before = text[pos:m.start()]
        for s in re.finditer(r"/\* ---- (.*?) ---- \*/", before):
            section = s.group(1)
        start = text.rfind("/*", pos, m.start())
        c = comment.fullmatch(text, start, m.start()) if start >= 0 else None
        if c:
            doc = " ".join(line.strip().lstrip("*").strip() for line in c.group(1).splitlines())
        elif exports and pos and not text[pos:m.start()].strip():
            doc = exports[-1]["doc"]  # a run of declarations under one comment
        else:
            raise Refused(f"CVX_{m.group('name')} has no comment of its own")
        ret = norm_type(m.group("ret"))
        if ret not in RESULTS:
            raise Refused(f"CVX_{m.group('name')}: result type {ret} has no Lua form")
        params = []
        raw = m.group("params").strip()
        if raw != "void":
            for p in raw.split(","):
                pm = re.match(r"(.*?)(\w+)\s*$", p.strip(), re.S)
                ctype, pname = norm_type(pm.group(1)), pm.group(2)
                if ctype not in SCALARS and ctype not in POINTERS:
                    raise Refused(f"CVX_{m.group('name')}: parameter {pname} has type {ctype}"
                                  " with no Lua form")
                params.append((ctype, pname))
        exports.append({"name": m.group("name"), "ret": ret, "params": params,
                        "doc": " ".join(doc.split()), "section": section})
        pos = m.end()
    if len(exports) != len(re.findall(r"^CVX_API\s", text, re.M)):
        raise Refused("a CVX_API declaration could not be read")
    return exports


def parse_rules(text):
    rules = {}
    for n, line in enumerate(text.splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = re.match(r"(\w+)\.(\w+)\s+(.+?)\s*\|\s*(.+)$", line)
        if not m:
            raise Refused(f"size rule line {n} is not 'Export.param expression | description'")
        key = (m.group(1), m.group(2))
        if key in rules:
            raise Refused(f"size rule line {n}: a second rule for {key[0]}.{key[1]}")
        rules[key] = (m.group(3), m.group(4), n)
    return rules


def translate(expr, export, line):
    names = {p[1]: i + 1 for i, p in enumerate(export["params"])}
    out = []
    for tok in re.findall(r"\s+|\w+|[-+*/(),]|\S", expr):
        if tok.isspace():
            continue
        if tok in names:
            if export["params"][names[tok] - 1][0] not in ("int32_t",):
                raise Refused(f"size rule line {line}: {tok} is not an integer parameter")
            out.append(f"c.arg({names[tok]})")
        elif tok in FIGURES:
            out.append(FIGURES[tok])
        elif tok in HELPERS:
            out.append(tok)
        elif re.fullmatch(r"\d+", tok):
            out.append(f"Big({tok})")
        elif tok in "+-*/(),":
            out.append(tok)
        else:
            raise Refused(f"size rule line {line}: unknown name '{tok}' in {export['name']}")
    return " ".join(out)


def signature(e):
    params = ", ".join(f"{t} {n}" for t, n in e["params"]) or "void"
    return f"{e['ret']} {e['name']}({params})"


def check(exports, rules):
    by_name = {e["name"]: e for e in exports}
    for (name, param), (_, _, line) in rules.items():
        e = by_name.get(name)
        if not e:
            raise Refused(f"size rule line {line}: no export CVX_{name}")
        types = dict((n, t) for t, n in e["params"])
        if param not in types:
            raise Refused(f"size rule line {line}: CVX_{name} has no parameter {param}")
        if types[param] not in POINTERS:
            raise Refused(f"size rule line {line}: CVX_{name}.{param} is not a pointer")
    for e in exports:
        for t, n in e["params"]:
            if t in POINTERS and (e["name"], n) not in rules:
                raise Refused(f"CVX_{e['name']}: pointer parameter {n} has no size rule "
                              "(add one to tools/cvx/size_rules.txt)")


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def generate(exports, rules):
    out = ["// Generated by gen_bindings.py from corvex.h and size_rules.txt. Do not edit.",
           "#pragma once", "", '#include "call.h"', "", "namespace cvxhost {", ""]
    for e in exports:
        name = e["name"]
        fn_type = ", ".join(t for t, _ in e["params"])
        out.append(f"static_assert(std::is_same_v<decltype(&CVX_{name}), "
                   f"{e['ret']} (*)({fn_type}) noexcept>);")
        out.append(f"inline constexpr Param kParams_{name}[] = {{")
        for t, n in e["params"]:
            rule = rules.get((name, n))
            kind = (SCALARS.get(t) or POINTERS.get(t))[0]
            if rule and rule[0] in ("nil", "handle"):
                kind = rule[0]
            desc = cstr(rule[1]) if rule else "nullptr"
            out.append(f"    {{{cstr(n)}, {cstr(t)}, Kind::{kind.capitalize()}, {desc}}},")
        if not e["params"]:
            out.append('    {nullptr, nullptr, Kind::Int, nullptr},')
        out.append("};")
        out.append(f"static_assert({len(e['params'])} <= Call::kMaxParams, \"{name}: too many parameters\");")
        out.append(f"inline int bind_{name}(lua_State* L) {{")
        out.append(f"    Call c(L, {cstr(name)}, kParams_{name}, {len(e['params'])});")
        args = []
        for i, (t, n) in enumerate(e["params"], 1):
            rule = rules.get((name, n))
            if rule and rule[0] == "nil":
                out.append(f"    void* a{i} = c.none({i});")
            elif rule and rule[0] == "handle":
                out.append(f"    void* a{i} = c.handle({i});")
            elif rule and rule[0].startswith("nullable "):
                conv = POINTERS[t][1].format(i=i).replace(f"({i})", f"({i}, true)")
                out.append(f"    const auto a{i} = {conv};")
            else:
                conv = (SCALARS.get(t) or POINTERS.get(t))[1].format(i=i)
                out.append(f"    const auto a{i} = {conv};")
            args.append(f"a{i}")
        for i, (t, n) in enumerate(e["params"], 1):
            rule = rules.get((name, n))
            if rule and rule[0] not in ("nil", "handle"):
                expr = rule[0].removeprefix("nullable ")
                out.append(f"    c.need({i}, {translate(expr, e, rule[2])});")
        call = f"CVX_{name}({', '.join(args)})"
        if e["ret"] == "void":
            out.append(f"    {call};")
            out.append("    return c.done();")
        else:
            out.append(f"    return c.result({call});")
        out.append("}")
    out.append("")
    out.append("inline const Export kExports[] = {")
    for e in exports:
        n = e["name"]
        out.append(f"    {{{cstr(n)}, bind_{n}, {cstr(e['ret'])}, kParams_{n}, "
                   f"{len(e['params'])}, {cstr(e['doc'])}, {cstr(e['section'])}}},")
    out.append("};")
    out.append("")
    out.append("} // namespace cvxhost")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        exports = parse_header(open(argv[1]).read())
        rules = parse_rules(open(argv[2]).read())
        check(exports, rules)
        for e in exports:
            for t, n in e["params"]:
                r = rules.get((e["name"], n))
                if r and r[0] not in ("nil", "handle"):
                    translate(r[0].removeprefix("nullable "), e, r[2])
    except Refused as err:
        print(f"gen_bindings: {err}", file=sys.stderr)
        return 1
    if argv[3] == "--signatures":
        for e in exports:
            print(signature(e))
        return 0
    text = generate(exports, rules)
    try:
        if open(argv[3]).read() == text:
            return 0  # unchanged: keep the timestamp
    except OSError:
        pass
    open(argv[3], "w").write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
