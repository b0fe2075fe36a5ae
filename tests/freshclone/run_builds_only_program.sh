#!/usr/bin/env bash
# From a fresh clone of this repository's HEAD, `./build.sh run` must build the program and
# nothing else (no test, benchmark or fuzz program) before it starts it. The start itself is
# caught by a stand-in xvfb-run, with no display in the environment.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

git clone -q "$repo" "$work/clone"
mkdir "$work/bin"
cat >"$work/bin/xvfb-run" <<'STUB'
#!/bin/sh
echo "$@" >"$(dirname "$0")/started"
STUB
chmod +x "$work/bin/xvfb-run"

(cd "$work/clone" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" ./build.sh run >"$work/log" 2>&1) \
  || { cat "$work/log"; echo "FAIL: ./build.sh run failed" >&2; exit 1; }

fail=0
[ -x "$work/clone/build/src/app/tessaline" ] || { echo "FAIL: the program was not built" >&2; fail=1; }
grep -q "build/src/app/tessaline" "$work/bin/started" 2>/dev/null || { echo "FAIL: the program was not started" >&2; fail=1; }
others="$(find "$work/clone/build/tests" "$work/clone/build/bench" -type f -executable 2>/dev/null \
  | grep -v -e '/CMakeFiles/' -e '\.sh$' -e '\.py$' || true)"
[ -z "$others" ] || { echo "FAIL: built beside the program:" >&2; echo "$others" >&2; fail=1; }
[ "$fail" -eq 0 ] && echo "ok: ./build.sh run built only the program"
exit "$fail"
