#!/usr/bin/env bash
# Runs a command with a virtual X display of its own: scripts/xvfb.sh COMMAND...
# Xvfb chooses a free display number itself (-displayfd), so runs started at the same moment by
# different people never take the same display. It never resets: a server resets when its last
# client leaves and drops whoever is connecting just then.
set -euo pipefail
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
# The number arrives once the display accepts connections; nothing arrives when Xvfb failed.
number=
read -r number <"$work/display" || true
if [ -z "$number" ]; then
  echo "xvfb.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$number"
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
