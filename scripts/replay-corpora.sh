#!/usr/bin/env bash
# Replays every seed corpus (fuzz/corpus/TARGET/) once through its fuzz
# target built with the sanitizers (`make fuzz`, into build-fuzz/). Any crash,
# sanitizer report or leak fails the run. Seconds, not minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-fuzz}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}

status=0
count=0
for dir in fuzz/corpus/*/; do
  target=$(basename "$dir")
  binary="$BUILD/$target"
  if [ ! -x "$binary" ]; then
    echo "replay: no target $binary for the corpus $dir" >&2
    status=1
    continue
  fi
  files=("$dir"*)
  # The files as arguments: each is run once, none is added to the corpus.
  if "$binary" -runs=1 "${files[@]}" > "$BUILD/replay-$target.log" 2>&1; then
    echo "replay: $target: ${#files[@]} inputs ok"
    count=$((count + ${#files[@]}))
  else
    echo "replay: $target FAILED; its log follows" >&2
    tail -n 60 "$BUILD/replay-$target.log" >&2
    status=1
  fi
done
# Every target has a corpus.
for source in fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  if [ ! -d "fuzz/corpus/$target" ]; then
    echo "replay: $target has no corpus in fuzz/corpus/$target" >&2
    status=1
  fi
done
echo "replay: $count inputs through $(ls -d fuzz/corpus/*/ | wc -l) targets"
exit $status
