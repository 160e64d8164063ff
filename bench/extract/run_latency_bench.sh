#!/usr/bin/env bash
# Extraction across a network: a generated catalogue of N tables (default 2000) extracted through
# a loopback proxy that delays each direction by 0, 0.5 and 2.5 ms, with the catalogue statements
# many to a request and one by one (VELLUMARK_BATCH=off), R runs per cell (default 3): the
# minimum, median and maximum seconds, the statements and the requests (round trips) they took.
# The unbatched 2.5 ms cell takes several minutes a run.
# Usage: bench/extract/run_latency_bench.sh [build-dir] [tables] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tables=${2:-2000}
runs=${3:-3}
cmake --build "$build" --target bench_extract vellumark-standin vellumark-catgen >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/vellumark-catgen" --tables "$tables" --seed 1 --out "$work/catalog.json"
uptime
"$build/bin/bench_extract" --standin "$build/bin/vellumark-standin" --catalog "$work/catalog.json" \
  --latency --delays 0,0.5,2.5 --runs "$runs" --batching on,off --work "$work/run"
uptime
