#!/usr/bin/env bash
# Runs the libFuzzer targets of the "fuzz" build (build/fuzz/fuzz/fuzz_*), two at a time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 60 seconds, every target)
#
# Each target first replays its checked-in corpus fuzz/corpus/<target>/ (a regression there
# fails at once), then fuzzes for SECONDS. The corpus stays as it is: new inputs go to
# build/fuzz-work/<target>/corpus, and what a target finds (crash, leak, time-out, memory
# beyond the limit) to build/fuzz-work/<target>/ with the log. Exits non-zero when a
# target found something.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
bin=build/fuzz/fuzz
work=build/fuzz-work
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$bin"/fuzz_*; do
    name=$(basename "$program")
    [ "$name" = fuzz_seed_sites ] || targets+=("$name")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $bin: build them with 'cmake --preset fuzz && cmake --build --preset fuzz'" >&2
  exit 2
fi

# One target: replay and fuzz; the log's last figures become its summary line.
run() {
  local name=$1 out=$work/$1
  rm -rf "$out"
  mkdir -p "$out/corpus" "fuzz/corpus/$name"
  local dict=()
  [ -f "fuzz/$name.dict" ] && dict=("-dict=fuzz/$name.dict")
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/" "${dict[@]}" "$out/corpus" "fuzz/corpus/$name" >"$out/log" 2>&1
  local status=$?
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$out/log" | tail -1)
  if [ $status -eq 0 ]; then
    echo "$name: clean, ${runs:-0} runs in ${seconds} s, ${cov:-cov: ?}, $(ls "fuzz/corpus/$name" | wc -l) corpus inputs"
  else
    echo "$name: FOUND SOMETHING (exit $status), see $out/log:"
    grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY|\*\*\*)' "$out/log" | sed 's/^/    /'
    ls "$out" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | sed "s|^|    $out/|"
  fi
  return $status
}

mkdir -p "$work"
passed=0
failed=0
running=0
results=$(mktemp)
for name in "${targets[@]}"; do
  if [ $running -ge 2 ]; then
    wait -n
    running=$((running - 1))
  fi
  (run "$name" >>"$results"; echo $? >"$work/$name.status") &
  running=$((running + 1))
done
wait
cat "$results"
rm -f "$results"
for name in "${targets[@]}"; do
  if [ "$(cat "$work/$name.status" 2>/dev/null)" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]
