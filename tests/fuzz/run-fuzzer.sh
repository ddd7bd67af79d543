#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time from a copy of its seed corpus,
# with a throwaway HOME. Any crash, leak or sanitizer report fails the run and
# leaves the reproducer in the work folder it names.
set -u
fuzzer=$1 seeds=$2 seconds=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/cv-fuzz.XXXXXX")
export HOME="$work/home"
mkdir -p "$HOME" "$work/corpus"
cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/lsan.supp:print_suppressions=0"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus"
rc=$?
if [ $rc -eq 0 ]; then
  rm -rf "$work"
else
  echo "fuzzer failed; reproducer and corpus kept in $work" >&2
fi
exit $rc
