#!/usr/bin/env bash
# Installs the Debian packages the build needs; a quick no-op when all are present.
set -euo pipefail
core=(build-essential cmake ninja-build ccache pkgconf libgtest-dev libbenchmark-dev
      liblua5.1-0-dev libxcb1-dev libxcb-randr0-dev libxcb-xrm-dev libevdev-dev xvfb zlib1g-dev
      libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev python3-pil clang libclang-rt-14-dev
      libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libhpdf-dev
      ffmpeg poppler-utils qpdf libcpp-httplib-dev nlohmann-json3-dev chromium
      libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core
      libsane-dev sane-utils xclip)
bench=(libopencv-dev libvips-dev libpixman-1-dev libmypaint-dev)
want=()
case "${1:-core}" in
core) want=("${core[@]}") ;;
bench) want=("${bench[@]}") ;;
*) echo "usage: $0 core|bench" >&2; exit 2 ;;
esac
missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The studio's browser test runs on node and npm; any installed node will do.
if [ "${1:-core}" = core ] && ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root or install them): ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
