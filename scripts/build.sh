#!/usr/bin/env bash
# Configures and builds one preset: dev (default) or release.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$(nproc)"
