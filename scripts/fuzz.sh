#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a set time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]     (default 300 s; all targets)
# Targets: container, content, answers, captions (see tests/fuzz/README.md). New inputs go to
# build-fuzz/found/<target>; the seed folders stay untouched. A finding leaves
# build-fuzz/found/crash-* (or leak-*, timeout-*) and makes the script exit non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
SECS=${1:-300}; shift || true
TARGETS=("$@"); [ ${#TARGETS[@]} -gt 0 ] || TARGETS=(container content answers captions)
bash scripts/deps.sh
export CC=clang CXX=clang++
cmake -S tests/fuzz -B build-fuzz/container -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-fuzz/container -j"$(nproc)"
cmake -S tests/fuzz/parsers -B build-fuzz/parsers -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-fuzz/parsers -j"$(nproc)"
F=tests/fuzz
status=0
for t in "${TARGETS[@]}"; do
  mkdir -p "build-fuzz/found/$t"
  echo "=== $t for $SECS s"
  case $t in
    container) cmd=(build-fuzz/container/container_fuzz -max_len=65536 -dict=$F/container.dict
                    "build-fuzz/found/$t" $F/corpus/container) ;;
    content)   cmd=(env LSAN_OPTIONS=suppressions=$PWD/$F/parsers/lsan.supp
                    build-fuzz/parsers/content_fuzz -max_len=16384 -dict=$F/parsers/json.dict
                    "build-fuzz/found/$t" $F/parsers/corpus/content) ;;
    answers)   cmd=(build-fuzz/parsers/answers_fuzz -max_len=64 "build-fuzz/found/$t" $F/parsers/corpus/answers) ;;
    captions)  cmd=(build-fuzz/parsers/captions_fuzz -max_len=8192 "build-fuzz/found/$t" $F/parsers/corpus/captions) ;;
    *) echo "unknown target $t" >&2; exit 2 ;;
  esac
  rc=0
  "${cmd[@]}" -max_total_time="$SECS" -artifact_prefix=build-fuzz/found/ -print_final_stats=1 \
    > "build-fuzz/found/$t.log" 2>&1 || rc=$?
  grep -E '^(stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY|Test unit written)' "build-fuzz/found/$t.log" || true
  [ $rc -eq 0 ] || { echo "*** $t: finding (exit $rc; see build-fuzz/found/$t.log)"; status=1; }
done
exit $status
