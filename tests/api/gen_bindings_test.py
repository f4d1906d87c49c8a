#!/usr/bin/env python3
"""The cvx binding table against the header: `cvx --list` shows exactly the signatures the
header declares (names, order, kinds), a renamed parameter is seen, and the generator refuses
a pointer parameter without a size rule.

  gen_bindings_test.py GENERATOR HEADER RULES CVX ERROR_TEXTS
"""
import subprocess
import sys
import tempfile

gen, header, rules, cvx = sys.argv[1:5]
text = open(header).read()


def signatures(header_text, rules_path=rules):
    with tempfile.NamedTemporaryFile("w", suffix=".h") as h:
        h.write(header_text)
        h.flush()
        r = subprocess.run([sys.executable, gen, h.name, rules_path, "--signatures"],
                           capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr


def refused(header_text, message, rules_text=None):
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as r:
        r.write(rules_text if rules_text is not None else open(rules).read())
        r.flush()
        rc, _, err = signatures(header_text, r.name)
    assert rc == 1 and message in err, f"not refused with '{message}': rc {rc}, {err}"


listed = subprocess.run([cvx, "--list"], capture_output=True, text=True, check=True).stdout
rc, expected, err = signatures(text)
assert rc == 0, err
assert listed == expected, "cvx --list and the header differ:\n" + "\n".join(
    f"  cvx: {a}\n  header: {b}" for a, b in zip(listed.splitlines(), expected.splitlines()) if a != b)

# A renamed scalar parameter, a changed kind, a swapped order: each shows in the table.
for old, new in [("int32_t layer, int32_t width, int32_t height", "int32_t layer, int32_t w, int32_t height"),
                 ("CVX_SetRandomSeed(uint32_t seed)", "CVX_SetRandomSeed(int32_t seed)"),
                 ("CVX_SwapLayers(int32_t a, int32_t b)", "CVX_SwapLayers(int32_t b, int32_t a)")]:
    assert old in text, old
    rc, changed, err = signatures(text.replace(old, new, 1))
    assert rc == 0 and changed != listed, f"{new}: not seen"

# A renamed pointer parameter loses its rule; a new pointer export has none; a rule must name
# real parameters and known figures.
refused(text.replace("CVX_GetRGBA32(uint8_t* buffer,", "CVX_GetRGBA32(uint8_t* pixels,"),
        "CVX_GetRGBA32 has no parameter buffer")
refused(text.replace("#ifdef __cplusplus\n}", "/* New. */\nCVX_API void CVX_CALL CVX_Fill(uint8_t* dst) "
                     "CVX_NOEXCEPT;\n\n#ifdef __cplusplus\n}"),
        "CVX_Fill: pointer parameter dst has no size rule")
base_rules = open(rules).read()
refused(text, "no parameter pixels", base_rules + "GetRGBA32.pixels bytes(4) | four\n")
refused(text, "unknown name 'QQ'",
        base_rules.replace("GetRGB24.buffer         rows(stride, PH, PW * 3)",
                           "GetRGB24.buffer         rows(stride, QQ, PW * 3)"))
refused(text.replace("CVX_API const char* CVX_CALL CVX_GetLastError(void) CVX_NOEXCEPT;",
                     "CVX_API double CVX_CALL CVX_GetLastError(void) CVX_NOEXCEPT;"),
        "result type double has no Lua form")
print("binding table matches the header")

# Every fixed error text is in the table `cvx --list errors` reads, in order.
import re
texts = re.findall(r'inline constexpr const char\* \w+ = "(.*?)";', open(sys.argv[5]).read())
shown = subprocess.run([cvx, "--list", "errors"], capture_output=True, text=True, check=True).stdout
assert shown.splitlines() == texts, f"error texts listed: {shown.splitlines()}, declared: {texts}"
print("error text table complete")

# The blend-mode names and mix-mode numbers the header lists are the engine's tables.
def comment_of(name):
    end = text.index(f"CVX_{name}(")
    start = text.rindex("/*", 0, end)
    return " ".join(text[start:end].split())


blend = subprocess.run([cvx, "--list", "blend"], capture_output=True, text=True, check=True).stdout
names = [re.match(r"\s*\d+  (.+)$", line).group(1) for line in blend.splitlines()]
documented = re.findall(r'"([^"]+)"', comment_of("CreatePaintLayer").split("from 0:")[1])
assert documented == names, f"header blend names {documented} differ from the table {names}"
mix = subprocess.run([cvx, "--list", "mix"], capture_output=True, text=True, check=True).stdout
rows = [(int(m.group(1)), m.group(2)) for m in
        (re.match(r"\s*(\d+)  (.+)$", line) for line in mix.splitlines())]
doc = comment_of("SetMixMode")
assert [r for r in rows if r[0] < 249] == [(32 + i, names[i]) for i in range(17)], rows
for number, name in rows:
    if number >= 249:
        assert f"{number} {name}" in doc, f"mix mode {number} {name} missing from the header"
assert len(re.findall(r"\b(2[4-9]\d|3\d\d) [a-z]", doc)) == len([r for r in rows if r[0] >= 249])
print("header catalogues match the tables")
