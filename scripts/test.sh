#!/usr/bin/env bash
# Installs the dependencies, builds the dev preset (sanitizers on) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh dev
ctest --preset dev
