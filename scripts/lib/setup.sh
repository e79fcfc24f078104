# Installs what the build and the tests need (only what is missing), then configures
# and builds into $BUILD_DIR. Sourced by scripts/run and scripts/test.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

KS_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libqt6test6 libgl-dev
  libsdl2-dev libpulse-dev libreaderwriterqueue-dev libsndfile1-dev
  libasound2-dev libjack-jackd2-dev jackd2
  libsamplerate0-dev libsoxr-dev
  googletest libgtest-dev libbenchmark-dev
  fonts-liberation fonts-dejavu-core fonts-dejavu-extra
  pulseaudio pulseaudio-utils
  pipewire pipewire-bin pipewire-pulse pipewire-jack wireplumber dbus-daemon
  xvfb xauth xdotool x11-utils
  zlib1g-dev shared-mime-info desktop-file-utils xdg-utils libglib2.0-bin appstream librsvg2-bin
  clang libclang-rt-14-dev
  nlohmann-json3-dev
  lv2-dev liblilv-dev lilv-utils sordi jalv
)

ks_install_packages() {
  local missing=()
  for p in "${KS_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

ks_build() {
  local extra=("$@")
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}
