#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the program need.
# Idempotent: installs only what is missing and refreshes the package lists only then.
set -euo pipefail

packages=(
  build-essential cmake ninja-build g++ pkg-config ccache
  xvfb xauth libgl1-mesa-dri libegl-dev mesa-utils
  libglfw3-dev libx11-dev libglew-dev libimgui-dev libglm-dev libfmt-dev libspdlog-dev
  libcpprest-dev libssl-dev libopenimageio-dev libjsoncpp-dev zlib1g-dev
  libboost-dev libboost-locale-dev libboost-nowide-dev libboost-stacktrace-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-font-awesome
  clang libclang-rt-14-dev
  python3 curl
)

# One dpkg-query for all of them: this runs before every build.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '$NF == "installed" && $(NF-1) == "ok" {print $1}' || true)
missing=()
for p in "${packages[@]}"; do
  if ! grep -Fqx "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "[setup] installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
