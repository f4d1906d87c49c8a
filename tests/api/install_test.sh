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
