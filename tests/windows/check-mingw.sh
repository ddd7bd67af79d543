#!/usr/bin/env bash
# The Windows build's syntax and type check: every source file of the program,
# the Windows-only ones and branches included, compiled by Debian's mingw-w64
# cross compiler with -fsyntax-only. Qt's installed headers are used as they
# are; the compiler's own macros (_WIN32) make them, and the program, take
# their Windows branches (Q_OS_WIN). Nothing is linked: there is no Qt for
# MinGW here, so calls into Qt and the Windows API are checked against their
# declarations only, and generated code (moc, the resource bundle) is not
# compiled. Fails on any error, and on any warning in the program's own files.
# Usage: check-mingw.sh SOURCE_DIR SHIM_DIR QT_INCLUDE_DIR... -- DEFINE...
set -u
src=$1; shim=$2; shift 2
includes=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do includes+=("-I$1"); shift; done
[ "${1:-}" = "--" ] && shift
defines=()
for d in "$@"; do defines+=("-D$d"); done
cxx=${CV_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
command -v "$cxx" >/dev/null || { echo "check-mingw: $cxx not installed (scripts/install-deps.sh)" >&2; exit 1; }

modules=(settings app platform store agent model widgets console status tray)
for m in "${modules[@]}"; do includes+=("-I$src/$m"); done
includes+=("-I$shim")

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
files=()
for m in "${modules[@]}"; do files+=("$src/$m"/*.cpp); done

# One compiler a file, as many at once as there are processors.
export cxx out
printf '%s\n' "${files[@]}" | xargs -P"$(nproc)" -I{} sh -c '
  log="$out/$(echo "{}" | tr / _).log"
  "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Wno-attributes -DUNICODE -D_UNICODE "$@" "{}" >"$log" 2>&1 \
    || echo "{}" >>"$out/failed"' sh "${includes[@]}" "${defines[@]}"

status=0
if [ -s "$out/failed" ]; then
  echo "check-mingw: these do not compile for Windows:"
  cat "$out/failed"
  status=1
fi
own=$(cat "$out"/*.log 2>/dev/null | grep -E "^$src/[^:]+:[0-9]+:[0-9]+: (warning|error)" || true)
if [ -n "$own" ]; then
  echo "$own"
  status=1
fi
[ $status -ne 0 ] && cat "$out"/*.log | grep -v "Wattributes" | head -200
echo "check-mingw: ${#files[@]} files, $( [ $status -eq 0 ] && echo clean || echo FAILED )"
exit $status
