#!/usr/bin/env bash
# Extraction benchmark: a generated catalogue of N tables (default 2000) and one four times as
# large, each extracted from the stand-in and compared with the bare statements.
# Usage: bench/extract/run_bench.sh [build-dir] [tables]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
tables=${2:-2000}
cmake --build "$build" --target bench_extract vellumark-standin vellumark-catgen >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/vellumark-catgen" --tables "$tables" --seed 1 --out "$work/small.json"
"$build/bin/vellumark-catgen" --tables $((tables * 4)) --seed 1 --out "$work/large.json"
"$build/bin/bench_extract" --standin "$build/bin/vellumark-standin" \
  --catalog "$work/small.json" --catalog "$work/large.json" --work "$work/run"
