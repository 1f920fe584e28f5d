#!/usr/bin/env bash
# Installs the dependencies, builds the dev preset (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs the whole test suite, then runs the suites with threads under ThreadSanitizer. The dev
# suite holds the corpus replays (fuzz_replay_<target>): every fuzz target, linked with g++ into a
# replay driver, reads each input of its committed corpus once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh dev
ctest --preset dev
cmake --preset tsan
cmake --build --preset tsan --parallel "$(nproc)"
ctest --preset tsan
