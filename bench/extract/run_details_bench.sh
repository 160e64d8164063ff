#!/usr/bin/env bash
# What the catalogue details stage (the catalog views of SQL Server 2005 and later) adds to the
# extraction of a generated catalogue of N tables (default 2000): without and with it, directly
# and through a loopback proxy delaying each direction by 2.5 ms, R runs each (default 3).
# Bounds: 10% with no delay, one second at 2.5 ms each way (exit status 1 when exceeded).
# Usage: bench/extract/run_details_bench.sh [build-dir] [tables] [runs]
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
  --details --delays 0,2.5 --runs "$runs" --work "$work/run"
uptime
