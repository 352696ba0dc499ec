#!/usr/bin/env bash
# Runs the fuzz targets for longer than ctest does: each for SECONDS (default 600), one after
# another, in build/fuzz (clang, AddressSanitizer and UndefinedBehaviorSanitizer).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     # no TARGET: every target, in the README's order
#
# What a run learns stays in build/fuzz/fuzz/TARGET/corpus; a failing input is written there as
# crash-*, leak-*, timeout-* or oom-*, and the script ends with exit code 1 after the other targets
# have run. Put a fixed failing input into fuzz/corpus/TARGET/ so that every later run tries it.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(form_fuzz calculator_state_fuzz browse_scratch_fuzz help_page_fuzz specification_fuzz
           definition_text_fuzz sequential_file_fuzz settings_fuzz window_record_fuzz record_file_fuzz
           help_viewer_fuzz input_decoder_fuzz)
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DTEXLISTA_WERROR=ON -DTEXLISTA_SANITIZE=ON -DTEXLISTA_BENCHMARKS=OFF "${launcher[@]}" >/dev/null \
  || exit 1
cmake --build build/fuzz --target "${targets[@]}" || exit 1

failed=0
for target in "${targets[@]}"; do
  found=build/fuzz/fuzz/$target
  mkdir -p "$found/corpus"
  echo "== $target: $seconds s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$found/" -print_final_stats=1 "$found/corpus" "fuzz/corpus/$target" \
      2>"$found/log" || { failed=1; echo "   FAILED: see $found/log"; }
  grep -E '^(stat::number_of_executed_units|#[0-9]+ +DONE)' "$found/log" | tail -1
done
exit $failed
