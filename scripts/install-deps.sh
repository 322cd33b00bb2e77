#!/usr/bin/env bash
# Installs the Debian 12 packages Lexomira needs to build, test and run.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libzip-dev libexpat1-dev libxml2-dev
  libdeflate-dev  # whole-entry inflate of document parts
  fonts-liberation  # Liberation Sans: metric-compatible with Arial, the window's font
  libxlsxwriter-dev  # the spreadsheet export
  librevenge-dev libwpd-dev libwps-dev libmwaw-dev  # WordPerfect, Works, old Macintosh word processors
  xdg-utils  # the desktop's opener for workbooks, folders and the home page
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-format clang-tidy python3  # the formatting, naming and include-cycle checks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  run_as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -qq
"${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
