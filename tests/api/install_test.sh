#!/usr/bin/env bash
# Installs the build tree to a temporary prefix, then builds and runs a C11 consumer twice:
# through find_package(corvex CONFIG) and through pkg-config.
set -euo pipefail
build=$1 src=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libcorvex.so' | head -n 1)")
extra=${CVX_CONSUMER_FLAGS:-}

cmake -S "$src" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >/dev/null
cmake --build "$work/cmake" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/cmake/consumer"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Wextra -Werror -pedantic $extra "$src/main.c" -o "$work/consumer-pc" \
   $(pkg-config --cflags --libs corvex)
LD_LIBRARY_PATH=$libdir "$work/consumer-pc"

# The shipped charcoal script lies in <datadir>/corvex, and the relocated library finds it
# there by itself: "Charcoal" turns a colour picture grey and lightens it.
test -f "$prefix/share/corvex/charcoal_filter.isf"
cat > "$work/charcoal.lua" <<'LUA'
local W, H = 8, 8
cvx.IPLInit(0)
cvx.CreateImage(nil, W, H, 32, 0)
cvx.CreateLayer(1, W, H)
cvx.SetLayer(1)
local img = cvx.buffer(W * H * 4)
for i = 0, W * H * 4 - 1, 4 do
  img:set("u8", i, 200); img:set("u8", i + 1, 40); img:set("u8", i + 2, 90); img:set("u8", i + 3, 255)
end
assert(cvx.LoadRGBA32Layer(img, W * 4, 1, W, H, 0) == H)
assert(cvx.IPLAllocSrcBuffer32() == H and cvx.IPLAllocDstBuffer32() == 1)
cvx.IPLImageProcess(0, "Charcoal", 0, 4, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nil)
local out = cvx.buffer(W * H * 4)
assert(cvx.GetRGBA32Layer(out, W * 4, 1) == H)
assert(out:get("u8", 0) == out:get("u8", 1) and out:get("u8", 0) > 200, "charcoal ran")
LUA
env -u CORVEX_SCRIPT_DIR LD_LIBRARY_PATH="$libdir" "$prefix/bin/cvx" "$work/charcoal.lua"

# The scanner helper lies in <libexecdir>/corvex, and the relocated library starts it there.
test -x "$(find "$prefix" -path '*/corvex/corvex-scand' | head -n 1)"
cat > "$work/scan.lua" <<'LUA'
local names = cvx.GetScannerDevices()
assert(names == "test:0\ntest:1", "devices: " .. names)
LUA
SANE_CONFIG_DIR="$(dirname "$0")/../../examples/sane" LD_LIBRARY_PATH="$libdir" \
    "$prefix/bin/cvx" "$work/scan.lua"
