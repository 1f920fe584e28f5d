#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.4-dev lua-lpeg-dev lua-socket-dev
  rapidjson-dev nlohmann-json3-dev libtsl-ordered-map-dev libfmt-dev libglm-dev
  libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  zlib1g-dev libzip-dev libpng-dev libjpeg62-turbo-dev
  librecast-dev libenet-dev
  libcli11-dev
  tzdata
  clang-16 libclang-rt-16-dev
  python3 curl
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
