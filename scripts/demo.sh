#!/usr/bin/env bash
# Installs the dependencies, builds the release preset and runs the headless client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
./build/release/app/tarnwick "$@"
