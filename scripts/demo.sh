#!/usr/bin/env bash
# Installs the dependencies, builds the release preset, packs the sample application and runs
# its Lua game with the headless client; extra arguments go to the client. The installation and
# the build are quiet (their output goes to a log, shown only when a step fails); the run ends
# with an account of what ran and where its files are.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/demo-build.log
run_log=build/demo-run.log
: >"$log"

# Runs one step with its output in the log; when it fails, shows the log and stops.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "demo: '$*' failed (its output is above and in $log)" >&2
    exit 1
  fi
}

echo "demo: installing what is missing and building the release preset (output in $log)"
quietly bash scripts/install-deps.sh
quietly bash scripts/build.sh release
quietly ./build/release/app/tarnwick-pack sample build/sample

# The game's standard output stays as it is; its standard error is shown and kept in the run log.
set +e
{ ./build/release/app/tarnwick script --app build/sample/app "$@" 2>&1 1>&3 3>&- |
  tee "$run_log" >&2; } 3>&1
status=${PIPESTATUS[0]}
set -e
data=$(sed -n 's/^tarnwick: data folder //p' "$run_log")

cat <<ACCOUNT

demo: ran build/release/app/tarnwick script --app build/sample/app${*:+ $*} (exit status $status)
  packed application   build/sample/app   (from sample/ by tarnwick-pack)
  content server tree  build/sample/cdn
  persistent data      ${data:-none (the run stopped before choosing it)}
  build output         $log
  the run's log        $run_log
ACCOUNT
exit "$status"
