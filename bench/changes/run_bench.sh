#!/usr/bin/env bash
# Comparison benchmark: a generated catalogue of N tables (default 8000) is extracted through the
# stand-in, then the same catalogue with E objects edited (default 300, vellumark-catgen
# --mutate); `vellumark changes` between the two parses is timed and its peak memory read, for
# N/4 tables too so that the growth shows. Also times `vellumark export` of the large parse.
# Usage: bench/changes/run_bench.sh [build-dir] [tables] [edits]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tables=${2:-8000}
edits=${3:-300}
cmake --build "$build" --target vellumark vellumark-standin vellumark-catgen >/dev/null
bin="$build/bin"
work=$(mktemp -d)
standin_pid=
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Serves a catalogue on a port (0: any) and sets $port.
serve() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid"; wait "$standin_pid" 2>/dev/null || true; fi
  "$bin/vellumark-standin" --catalog "$1" --port "$2" >"$work/standin.out" 2>/dev/null &
  standin_pid=$!
  for _ in $(seq 1 600); do
    if grep -q listening "$work/standin.out"; then break; fi
    sleep 0.1
  done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$work/standin.out")
}

# Wall seconds, CPU seconds (user + system: on a busy machine the wall time mostly measures the
# wait for a core), peak resident memory (kB) and exit status of a command.
measure() {
  local status=0
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >"$work/out" 2>"$work/err" || status=$?
  local wall user sys kb
  read -r wall user sys kb < <(tail -1 "$work/time")
  echo "$wall $(echo "$user + $sys" | bc) $kb $status"
}

run() {
  local n=$1 home="$work/home$1"
  "$bin/vellumark-catgen" --tables "$n" --seed 1 --out "$work/a$n.json"
  "$bin/vellumark-catgen" --tables "$n" --seed 1 --mutate "$edits" --out "$work/b$n.json"
  "$bin/vellumark" --home "$home" init >/dev/null
  serve "$work/a$n.json" 0
  local conn
  conn=$(echo bench | "$bin/vellumark" --home "$home" connection add --server "127.0.0.1,$port" \
         --user vellumark --password-stdin --version 3 | head -1)
  "$bin/vellumark" --home "$home" project add Bench >/dev/null
  local databases
  databases=$(python3 -c "import json,sys; print(' '.join(d['name'] for d in json.load(open(sys.argv[1]))['servers'][0]['databases']))" "$work/a$n.json")
  for db in $databases; do "$bin/vellumark" --home "$home" database add Bench "$db" --connection "$conn" >/dev/null; done
  local t0 t1
  t0=$(date +%s.%N); "$bin/vellumark" --home "$home" extract Bench >/dev/null 2>&1; t1=$(date +%s.%N)
  local extract_a; extract_a=$(echo "$t1 - $t0" | bc)
  serve "$work/b$n.json" "$port"
  "$bin/vellumark" --home "$home" extract Bench >/dev/null 2>&1
  read -r secs cpu kb status < <(measure "$bin/vellumark" --home "$home" changes Bench)
  local objects; objects=$(tail -1 "$work/out")
  read -r jsecs jcpu jkb jstatus < <(measure "$bin/vellumark" --home "$home" changes Bench --format json --out "$work/changes.json")
  read -r esecs ecpu ekb estatus < <(measure "$bin/vellumark" --home "$home" export Bench --format json --out "$work/export$n")
  read -r msecs mcpu mkb mstatus < <(measure "$bin/vellumark" --home "$home" export Bench --format markdown --out "$work/md$n")
  printf "%6d tables, %d edits: extract %.1f s | changes (text) %s s (CPU %s s), %s kB peak, exit %s (%s) | changes (json) %s s (CPU %s s), %s kB | export json %s s (CPU %s s), %s kB | export markdown %s s (CPU %s s), %s kB, %s files\n" \
    "$n" "$edits" "$extract_a" "$secs" "$cpu" "$kb" "$status" "$objects" "$jsecs" "$jcpu" "$jkb" "$esecs" "$ecpu" "$ekb" "$msecs" "$mcpu" "$mkb" \
    "$(find "$work/md$n" -name '*.md' | wc -l)"
}

run $((tables / 4))
run "$tables"
