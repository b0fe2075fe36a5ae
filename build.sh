#!/usr/bin/env bash
# Sets up a Debian 12 machine for Tessaline (packages, configure, build), then:
#   ./build.sh run    builds only the program and starts it
#   ./build.sh test   builds everything (tests, benchmarks) and runs the whole test suite
#   ./build.sh package  builds what the Debian package holds and makes build/tessaline_<version>_<arch>.deb
#   ./build.sh        sets up and builds everything
set -euo pipefail
cd "$(dirname "$0")"

# What building and running the program needs (Xvfb for a machine without a display).
program_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # The image plugins that read WebP and TIFF, which the program offers beside JPEG.
  qt6-image-formats-plugins
  imagemagick icc-profiles-free
  libjpeg62-turbo-dev libfreetype-dev
  fonts-liberation fonts-wqy-microhei
  xvfb xauth
)
# What cpack needs for the Debian package: dpkg-shlibdeps finds the libraries it depends on.
package_packages=(dpkg-dev file)
# What only the tests, benchmarks and fuzzers need.
test_packages=(
  libjpeg-turbo-progs graphicsmagick
  xdotool x11-utils libx11-dev python3
  desktop-file-utils
  dpkg-dev file appstream
  clang libclang-rt-14-dev
  # Colour profiles and a metadata reader for the tests' pictures.
  colord-data libgs-common libimage-exiftool-perl
  # An exFAT card through FUSE: a file system without rename-without-replacing and hard links.
  exfat-fuse exfatprogs
)

install_missing_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure ON|OFF: with or without the tests and benchmarks.
configure() {
  # TESSALINE_WERROR=ON in the environment turns warnings into errors, as CI does.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_WERROR="${TESSALINE_WERROR:-OFF}" \
    -DTESSALINE_TESTS="$1"
}

case "${1:-}" in
  run)
    install_missing_packages "${program_packages[@]}"
    configure OFF
    cmake --build build --target tessaline
    ;;
  package)
    install_missing_packages "${program_packages[@]}" "${package_packages[@]}"
    configure OFF
    # Whatever was built before, everything the package installs is built now (the manual page
    # too): without the tests, the whole build is just that.
    cmake --build build
    cd build && exec cpack -G DEB
    ;;
  test | "")
    install_missing_packages "${program_packages[@]}" "${test_packages[@]}"
    configure ON
    cmake --build build
    ;;
  *)
    echo "usage: $0 [run|test|package]" >&2
    exit 2
    ;;
esac

case "${1:-}" in
  run)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found: starting Tessaline on a virtual X server (xvfb-run)." >&2
      exec xvfb-run -a -s "-screen 0 1280x800x24" build/src/app/tessaline
    fi
    exec build/src/app/tessaline
    ;;
  test)
    exec ctest --test-dir build --output-on-failure
    ;;
esac
