#!/usr/bin/env bash
# setup.sh -- installs every Debian package the build, the programs and the tests need.
# Idempotent: packages already present are left alone, and apt-get update runs only when
# something is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config g++ clang clang-format
  libsdl2-dev libx11-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0
  libvorbis-dev libogg-dev libpng-dev libsndfile1-dev libsoxr-dev
  # kestrune-song convert: MP3, .osz archives, JPEG banners, bmson's JSON
  libmpg123-dev libzip-dev libjpeg-dev nlohmann-json3-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-mincho fonts-ipafont-gothic fonts-dejavu-core
  # shaping, and faces for the scripts the Japanese ones lack (Korean, Chinese)
  libharfbuzz-dev fonts-noto-cjk
  # pitch-kept rates: time-stretching in real time
  librubberband-dev
  libcairo2-dev libglm-dev
  libgtest-dev libbenchmark-dev
  xvfb xfonts-base xdotool x11-apps x11-utils imagemagick
  # a window manager for the end-to-end run of full screen, which only a window manager grants
  openbox
  # taskset, with which the measuring scripts hold a run to two processors
  util-linux
  # the Debian package's dependency list and hardening flags; checks of the menu entries and
  # AppStream metadata; the package's manual pages and its lintian check
  dpkg-dev appstream desktop-file-utils help2man lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
