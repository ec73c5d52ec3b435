#!/usr/bin/env bash
# Release build in build-release, runs every benchmark five times and prints
# the medians and the three ratios of the redraw and readout to their floors
# (the least work their results need, done the fastest way the program knows):
#   Redraw_Default / Floor_Default   <= 2
#   Redraw_Heaviest / Floor_Heaviest <= 1.5
#   Readout / Floor_Readout          <= 1.5
# The repetitions of all benchmarks are interleaved in random order, so that a
# busy spell of the machine does not fall on one side of a ratio only.
# Exits non-zero when a ratio misses its target.
#
#   bash scripts/bench.sh                      # everything
#   FILTER='Redraw|Floor|Readout' bash scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-release}
JOBS=${JOBS:-$(nproc)}
FILTER=${FILTER:-.}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target platograph-bench

OUT="$BUILD_DIR/bench.csv"
export QT_QPA_PLATFORM=offscreen
"$BUILD_DIR/bench/platograph-bench" --benchmark_filter="$FILTER" \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$OUT" --benchmark_out_format=csv

# Medians of the CPU time, in nanoseconds, and the ratios.
awk -F, '
  function ns(t, unit) { return unit == "ms" ? t * 1e6 : unit == "us" ? t * 1e3 : unit == "s" ? t * 1e9 : t }
  /_median"?,/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    median[name] = ns($4, $5)
  }
  END {
    printf "\n%-24s %14s\n", "benchmark (median)", "CPU time"
    for (n in median) printf "%-24s %11.1f us\n", n, median[n] / 1e3
    split("BM_Redraw_Default BM_Floor_Default 2 BM_Redraw_Heaviest BM_Floor_Heaviest 1.5 BM_Readout BM_Floor_Readout 1.5", p, " ")
    bad = 0
    printf "\n"
    for (i = 1; i <= 9; i += 3) {
      if (!(p[i] in median) || !(p[i + 1] in median)) { printf "%s / %s: not measured\n", p[i], p[i + 1]; bad = 1; continue }
      r = median[p[i]] / median[p[i + 1]]
      ok = r <= p[i + 2]
      if (!ok) bad = 1
      printf "%-20s / %-20s = %5.2f  (target <= %s) %s\n", p[i], p[i + 1], r, p[i + 2], ok ? "ok" : "MISSED"
    }
    exit bad
  }' "$OUT"
