#!/usr/bin/env bash
# A fleet of four generated projects of N tables (default 2000) behind a 2.5 ms (each way)
# latency proxy: `extract --all --jobs 4` into a PostgreSQL DataStore (a server the bench starts
# and stops itself) against the same projects one after another into SQLite; then documentation
# of one parse read from each.
# Usage: bench/fleet/run_bench.sh [build-dir] [tables] [delay-ms]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tables=${2:-2000}
delay=${3:-2.5}
cmake --build "$build" --target bench_fleet vellumark vellumark-standin vellumark-catgen >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=()
for seed in 1 2 3 4; do
  "$build/bin/vellumark-catgen" --tables "$tables" --seed "$seed" --out "$work/catalog$seed.json"
  args+=(--catalog "$work/catalog$seed.json")
done
uptime
"$build/bin/bench_fleet" --vellumark "$build/bin/vellumark" --standin "$build/bin/vellumark-standin" \
  "${args[@]}" --delay "$delay" --jobs 4 --work "$work/run"
uptime
