#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Release build in build-release, runs every benchmark five times and prints
# the medians (wall-clock time) and every ratio of the table with its target:
#   Redraw_Default / Floor_Default     <= 1.5  (462 x 224)
#   Redraw_DefaultAllOverlays / Floor_DefaultAllOverlays <= 0.3  (8 cores)
#   Redraw_Heaviest / Floor_Heaviest   <= 0.3  (8 cores)
#   Redraw_4K / Floor_4K               <= 0.5  (defaults, 3840 x 2160; 8 cores)
#   Keystroke_Default / Redraw_Default <= 1.5  (the real window, offscreen)
#   Keystroke_1080p / Redraw_1080p     <= 1.5  (plot 1920 x 1080)
#   SavePicture_Default / Redraw_Default <= 2  (picture and BMP bytes in memory)
#   Readout / Floor_Readout            <= 1.3
#   for Redraw_Default, Redraw_DefaultAllOverlays and Keystroke_Default, against
#   the same benchmark with the work pool on one thread (X_OneThread, same run):
#     CPU time of all threads / one thread's wall time <= 1.5
#     wall time / one thread's wall time               <= 1 (read the noise loosely)
# A floor is the least work a result needs, done the fastest way the program
# knows. The repetitions of all benchmarks are interleaved in random order, so
# that a busy spell of the machine does not fall on one side of a ratio only.
# Exits non-zero when a ratio misses its target.
#
#   bash scripts/bench.sh                      # everything
#   FILTER='Redraw|Floor|Readout' bash scripts/bench.sh
#   REPS=9 bash scripts/bench.sh               # more repetitions
#   THREADS=2 bash scripts/bench.sh            # the work pool on 2 threads (default: one per core)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-release}
JOBS=${JOBS:-$(nproc)}
FILTER=${FILTER:-.}

source scripts/generator.sh "$BUILD_DIR"
cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target platograph-bench

# The results as JSON (Google Benchmark's CSV writer aborts when two
# benchmarks have different counters, as the pool's and the fit's do), then
# the medians as CSV lines "name_median",iterations,real,cpu,unit for the sums below.
JSON="$BUILD_DIR/bench.json"
OUT="$BUILD_DIR/bench.csv"
export QT_QPA_PLATFORM=offscreen
"$BUILD_DIR/bench/platograph-bench" --threads="${THREADS:-$(nproc)}" --benchmark_filter="$FILTER" \
  --benchmark_repetitions="${REPS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$JSON" --benchmark_out_format=json
python3 -c '
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print("\"%s\",%s,%r,%r,%s" % (b["name"], b.get("iterations", 0), b["real_time"], b["cpu_time"], b["time_unit"]))
' "$JSON" >"$OUT"

# Medians of the wall-clock time (the work pool's threads count), in
# nanoseconds, and the ratios; beside them the CPU time (the whole process's
# for the redraw, keystroke and designer benchmarks, the caller's for the others).
awk -F, '
  function ns(t, unit) { return unit == "ms" ? t * 1e6 : unit == "us" ? t * 1e3 : unit == "s" ? t * 1e9 : t }
  /_median"?,/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/real_time$/, "", name); sub(/\/process_time$/, "", name)
    median[name] = ns($3, $5)
    cpu[name] = ns($4, $5)
  }
  END {
    printf "\n%-32s %14s %18s\n", "benchmark (median)", "wall time", "CPU (all threads)"
    for (n in median) printf "%-32s %11.1f us %15.1f us\n", n, median[n] / 1e3, cpu[n] / 1e3
    n = split("BM_Redraw_Default BM_Floor_Default 1.5 " \
              "BM_Redraw_DefaultAllOverlays BM_Floor_DefaultAllOverlays 0.3 " \
              "BM_Redraw_Heaviest BM_Floor_Heaviest 0.3 " \
              "BM_Redraw_4K BM_Floor_4K 0.5 " \
              "BM_Keystroke_Default BM_Redraw_Default 1.5 " \
              "BM_Keystroke_1080p BM_Redraw_1080p 1.5 " \
              "BM_SavePicture_Default BM_Redraw_Default 2 " \
              "BM_Readout BM_Floor_Readout 1.3 " \
              "cpu:BM_Redraw_Default BM_Redraw_Default_OneThread 1.5 " \
              "BM_Redraw_Default BM_Redraw_Default_OneThread 1 " \
              "cpu:BM_Redraw_DefaultAllOverlays BM_Redraw_DefaultAllOverlays_OneThread 1.5 " \
              "BM_Redraw_DefaultAllOverlays BM_Redraw_DefaultAllOverlays_OneThread 1 " \
              "cpu:BM_Keystroke_Default BM_Keystroke_Default_OneThread 1.5 " \
              "BM_Keystroke_Default BM_Keystroke_Default_OneThread 1", p, " ")
    bad = 0
    printf "\n"
    for (i = 1; i <= n; i += 3) {
      # "cpu:X": the CPU time of all threads of X, else its wall time.
      name = p[i]; useCpu = sub(/^cpu:/, "", name)
      if (!(name in median) || !(p[i + 1] in median)) { printf "%s / %s: not measured\n", p[i], p[i + 1]; bad = 1; continue }
      r = (useCpu ? cpu[name] : median[name]) / median[p[i + 1]]
      ok = r <= p[i + 2]
      if (!ok) bad = 1
      printf "%-36s / %-38s = %5.2f  (target <= %s) %s\n", p[i], p[i + 1], r, p[i + 2], ok ? "ok" : "MISSED"
    }
    exit bad
  }' "$OUT"
