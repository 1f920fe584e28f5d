#!/usr/bin/env bash
# Installs the dependencies, builds the release preset, packs the sample application and runs
# its Lua game with the headless client.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
./build/release/app/tarnwick-pack sample build/sample
./build/release/app/tarnwick script --app build/sample/app "$@"
