#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking need.
# This is the single list of system dependencies; it does nothing when all are present.
# It only installs packages: it starts, stops, disables and kills nothing (the tests run
# their own nginx instances on free loopback ports; a system nginx may keep running).
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  libcurl4-openssl-dev
  zlib1g-dev
  libssl-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libcpp-httplib-dev
  # Unicode case folding of file names
  libicu-dev
  nginx-light
  # the benchmarks compare the engine with curl's parallel mode
  curl
  # browser cookie import: SQLite for the profiles' cookie databases; libsecret reads the
  # desktop keyring's key of Chromium and Chrome (optional at build time)
  libsqlite3-dev
  libsecret-1-dev
  # download files and aria2's JSON-RPC: a JSON library; aria2c itself for the tests that
  # hand it pictures (an exported input file, and its RPC daemon)
  nlohmann-json3-dev
  aria2
  # the fuzz targets: clang with its libFuzzer and sanitizer runtimes, llvm-symbolizer for
  # readable stacks
  clang
  libclang-rt-14-dev
  llvm
  # the desktop program: Qt 6 widgets, the login window's browser, GL headers Qt's CMake
  # files ask for, and a CJK font so Chinese renders (the window tests run offscreen)
  qt6-base-dev
  qt6-webengine-dev
  libgl-dev
  fonts-wqy-microhei
  # Qt's own Chinese translations: standard buttons and the file and folder choosers
  qt6-translations-l10n
  # the Debian package: dpkg-shlibdeps computes its dependencies (CPack reads the binaries
  # with file), desktop-file-validate checks its menu entry, lintian the whole package,
  # appstreamcli its AppStream metadata, and bash-completion runs its completion script
  dpkg-dev
  file
  desktop-file-utils
  lintian
  appstream
  bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
