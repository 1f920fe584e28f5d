#!/usr/bin/env bash
# The main job: installs the dependencies, builds the release preset, packs the sample
# application and a newer content version of it, serves the newer one with tarnwick-devserver,
# and boots the application with the headless client twice from a fresh persistent folder: the
# first start downloads the new content through the launcher and runs the Lua game on it, the
# second finds nothing to download. Extra arguments go to the client. The installation and the
# build are quiet (their output goes to a log, shown only when a step fails); the demo ends with
# an account of what ran and where its files are.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/demo-build.log
run_log=build/demo-run.log
server_log=build/demo-server.log
demo=build/demo
bin=build/release/app
: >"$log"
: >"$run_log"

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

rm -rf "$demo"
mkdir -p "$demo"
echo "demo: packing sample/ as the application ($demo/packed/app)"
quietly "$bin/tarnwick-pack" sample "$demo/packed"
echo "demo: packing sample/ with content version 2 for the content server ($demo/newer/cdn)"
cp -r sample "$demo/newer-source"
sed -i 's/return { version = 1 }/return { version = 2 }/' "$demo/newer-source/Assets/Scripts/Content.txt"
quietly "$bin/tarnwick-pack" "$demo/newer-source" "$demo/newer"

# The gateway shares the application's key; the content is the newer tree.
"$bin/tarnwick-devserver" --cdn "$demo/newer/cdn" \
  --settings "$demo/packed/app/build-settings.json" >"$server_log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
address=""
for _ in $(seq 100); do
  address=$(head -n 1 "$server_log")
  [ -n "$address" ] && break
  sleep 0.1
done
if [ -z "$address" ]; then
  cat "$server_log" >&2
  echo "demo: tarnwick-devserver did not start" >&2
  exit 1
fi
echo "demo: tarnwick-devserver serves the gateway and the content at $address"

# The packed application's gateways point at the server's port.
python3 - "$demo/packed/app/build-settings.json" "$address/update_addr?" <<'PYTHON'
import json, sys
path, gateway = sys.argv[1], sys.argv[2]
with open(path) as file:
    settings = json.load(file)
for key in ("arrDevCDN", "arrPubCDN", "arrMidCDN", "arrMyketCDN"):
    settings[key] = [gateway]
with open(path, "w") as file:
    json.dump(settings, file, indent=2)
PYTHON

# Boots the application once; the game's standard output stays as it is, its standard error is
# shown and kept in the run log. Says what the server was asked meanwhile.
statuses=()
boot() {
  echo
  echo "demo: $1"
  local before status
  before=$(wc -l <"$server_log")
  set +e
  { "$bin/tarnwick" run --app "$demo/packed/app" --data "$demo/data" --yes "${@:2}" 2>&1 1>&3 3>&- |
    tee -a "$run_log" >&2; } 3>&1
  status=${PIPESTATUS[0]}
  set -e
  statuses+=("$status")
  echo "demo: exit status $status; the server was asked:"
  tail -n +"$((before + 1))" "$server_log" | sed -E 's/\?data=[^ ]*/?data=.../; s/^/  /'
}

boot "first start from a fresh persistent folder (new content to download)" "$@"
boot "second start (nothing to download)" "$@"

cat <<ACCOUNT

demo: ran $bin/tarnwick run --app $demo/packed/app --data $demo/data --yes${*:+ $*} twice (exit statuses ${statuses[*]})
  packed application   $demo/packed/app   (sample/ by tarnwick-pack, content version 1)
  content server tree  $demo/newer/cdn    (sample/ with content version 2)
  dev server           $address (its log: $server_log)
  persistent data      $demo/data
  build output         $log
  the runs' log        $run_log
ACCOUNT
for status in "${statuses[@]}"; do
  [ "$status" -eq 0 ] || exit "$status"
done
