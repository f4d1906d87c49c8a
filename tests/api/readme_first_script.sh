#!/bin/sh
# Runs the README's first Lua block exactly as printed and reads back the picture it writes.
# usage: readme_first_script.sh CVX README
set -e
cvx=$1
readme=$2
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
cd "$d"
awk '/^```lua$/ { f = 1; next } /^```$/ { if (f) exit } f' "$readme" > first.lua
test -s first.lua
"$cvx" first.lua
"$cvx" -e 'assert(cvx.ReadFromFile("first.png") == 1 and cvx.GetNewRGBAWidth() == 200)'
