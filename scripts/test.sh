#!/usr/bin/env bash
# Installs the dependencies, builds the dev preset (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs the whole test suite, then runs the suites with threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh dev
ctest --preset dev
cmake --preset tsan
cmake --build --preset tsan --parallel "$(nproc)"
./build/tsan/engine/core/engine_core_test
./build/tsan/engine/web/engine_web_test
./build/tsan/shell/foundation/shell_foundation_test
./build/tsan/shell/content/shell_content_test
