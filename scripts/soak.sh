#!/usr/bin/env bash
# Plays the sanitizer build of the program for a while: scripts/soak.sh [seconds]
# Rounds of level changes, menu toggles, fights (fighters spawned, punches, kicks), console commands
# and device resets (the graphics reset command) until the time is up, on a
# virtual display of its own, with the process's memory (VmRSS) sampled from /proc every 2 s.
# The run fails on a crash, a hang, a sanitizer or leak report, an unclean exit, or memory that
# grows: the highest sample of the run's last quarter may exceed the highest sample of the first
# round (which has loaded every level once) by at most SOAK_GROWTH_PERCENT (default 10) percent.
# Needs build/asan (scripts/build.sh asan) and the release build's Data (scripts/build.sh release).
# Samples, the log and any report stay in build/soak.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-120}
growth=${SOAK_GROWTH_PERCENT:-10}
asan=build/asan/bin
data=build/release/bin
for f in "$asan/vandrel" "$asan/gamed.so" "$asan/libplatform.so" "$data/Data" "$data/data"; do
  if [ ! -e "$f" ]; then
    echo "soak: $f is missing (scripts/build.sh asan and scripts/build.sh release)" >&2
    exit 2
  fi
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is needed" >&2; exit 2; }
done

out=${SOAK_DIR:-build/soak}
rm -rf "$out"
mkdir -p "$out/bin" "$out/session" "$out/elsewhere" "$out/reports"
out=$(cd "$out" && pwd)
for f in vandrel gamed.so libplatform.so; do ln -s "$(pwd)/$asan/$f" "$out/bin/$f"; done
for f in Data data; do ln -s "$(pwd)/$data/$f" "$out/bin/$f"; done
# The user's mode differs from the menu's 800 x 600: the window's size tells which is up.
printf '[Graphics]\nWindowed=1\nWidth=1024\nHeight=768\nBpp=32\n' >"$out/bin/vandrel.ini"
log=$out/bin/vandrel.log
samples=$out/rss.txt

xvfb_pid=
game_pid=
sampler_pid=
cleanup() {
  for pid in $sampler_pid $game_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT
fail() {
  echo "soak: FAILED: $*" >&2
  tail -20 "$log" >&2 2>/dev/null || true
  for r in "$out"/reports/*; do [ -e "$r" ] && head -60 "$r" >&2; done
  exit 1
}

mkfifo "$out/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb_pid=$!
number=
read -r number <"$out/display" || true
[ -n "$number" ] || fail "Xvfb did not start"
export DISPLAY=":$number" LIBGL_ALWAYS_SOFTWARE=1

# A small quarantine keeps freed memory from looking like growth; leaks are checked at exit. The
# leak check leaves out the system's graphics and X libraries (their allocations live as long as the
# process), never the program's own code.
cat >"$out/lsan.supp" <<'EOF_SUPP'
EOF_SUPP
(
  cd "$out/elsewhere"
  export XDG_RUNTIME_DIR=$out/session VANDREL_INSTANCE_SCOPE=soak-$$ CI=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
  export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:quarantine_size_mb=16:log_path=$out/reports/asan
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$out/reports/ubsan
  export LSAN_OPTIONS=suppressions=$out/lsan.supp:print_suppressions=0
  exec "$out/bin/vandrel" >"$out/output.txt" 2>&1
) &
game_pid=$!

alive() { kill -0 "$game_pid" 2>/dev/null; }
# wait_for SECONDS COMMAND...: polls the condition every 0.2 s; fails when the program ends or time runs out.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    alive || fail "the program ended while waiting for: $*"
    [ $SECONDS -lt $end ] || fail "timed out waiting for: $*"
    sleep 0.2
  done
}
logged() { grep -q "$1" "$log" 2>/dev/null; }
window=
find_window() { window=$(xdotool search --onlyvisible --pid "$game_pid" --name '^Vandrel$' 2>/dev/null | head -1); [ -n "$window" ]; }
size() { xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/ *Geometry: //p'; }
sized() { [ "$(size)" = "$1" ]; }
in_menu() { [ "$(size)" = "800x600" ]; }
in_level() { local s; s=$(size); [ -n "$s" ] && [ "$s" != "800x600" ]; }
xdo() { xdotool "$@" >/dev/null 2>&1 || true; }
hold() { xdo keydown "$1"; sleep "$2"; xdo keyup "$1"; }
# Without a window manager the focus follows the pointer: a size change can take the window from
# under it, and the program pauses while its window is inactive.
active() { [ "$(grep -o 'MainWindow [a-z]*activated' "$log" | tail -1)" = "MainWindow activated" ]; }
focus() {
  xdo mousemove --window "$window" 200 200
  if ! active; then
    # The focus taken away and given back: the window sees it arrive.
    xdo windowfocus --sync "$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -1)"
  fi
  xdo windowfocus --sync "$window"
}
# console LINE...: opens the console, runs each line, closes it.
console() {
  focus
  hold grave 0.1
  local line
  for line in "$@"; do
    xdo type --delay 20 -- "$line"
    hold Return 0.1
  done
  hold grave 0.1
}
click() { xdo mousedown "$1"; sleep 0.1; xdo mouseup "$1"; }
# toggle_to STATE: Escape until the window shows the state; a press that comes while a level still
# loads may go unseen, so it is pressed again after a while without the change.
toggle_to() {
  local end=$((SECONDS + 180)) next=0
  until "$1"; do
    alive || fail "the program ended while going to: $1"
    [ $SECONDS -lt $end ] || fail "timed out going to: $1"
    if [ $SECONDS -ge $next ]; then
      focus
      hold Escape 0.1
      next=$((SECONDS + 20))
    fi
    sleep 0.2
  done
}
to_level() { toggle_to in_level; }
to_menu() { toggle_to in_menu; }

wait_for 300 logged "game loaded"
wait_for 60 find_window
xdo windowfocus --sync "$window"
wait_for 120 in_menu

(
  while kill -0 "$game_pid" 2>/dev/null; do
    rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$game_pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo "$SECONDS $rss" >>"$samples"
    sleep 2
  done
) &
sampler_pid=$!

# One round: each level loaded and played, the menu opened and closed, commands, resets.
fight() {
  local i
  focus
  for i in 1 2 3 4; do
    xdo mousemove_relative -- 40 0
    hold w 0.4
    click 1
    click 1
    click 3
    hold space 0.1
  done
}
round() {
  console "map technologymap"
  to_level
  console "setpos 1344 1216 40"
  fight
  console "fps"
  console "drawbbox 1"
  fight
  console "drawbbox 0"
  console "fps"
  to_menu
  to_level
  console "g_reset"
  wait_for 120 in_level
  console "map tutorial"
  to_level
  console "ai_spawn"
  console "ai_spawn"
  fight
  console "ai_togglediag"
  console "ai_listcommand"
  console "g_modelist"
  console "no_such_command 1 2"
  console "c_frac 0.6"
  console "c_frac 0.4"
  fight
  to_menu
}

start=$SECONDS
rounds=0
first_round_end=
while :; do
  round
  rounds=$((rounds + 1))
  [ -n "$first_round_end" ] || first_round_end=$SECONDS
  [ $((SECONDS - start)) -lt "$seconds" ] || break
done
end=$SECONDS

console "quit"
end_wait=$((SECONDS + 300))
while alive; do
  [ $SECONDS -lt $end_wait ] || fail "the program did not end after quit"
  sleep 0.5
done
set +e
wait "$game_pid"
code=$?
set -e
game_pid=
kill "$sampler_pid" 2>/dev/null || true
wait "$sampler_pid" 2>/dev/null || true
sampler_pid=

[ -z "$(ls -A "$out/reports")" ] || fail "sanitizer report"
[ "$code" -eq 0 ] || fail "exit code $code"
! grep -q -E 'runtime error|AddressSanitizer|LeakSanitizer' "$log" "$out/output.txt" || fail "sanitizer output"

# Memory: the first round's peak against the peak of the last quarter of the run.
read -r first last count <<<"$(awk -v fe="$first_round_end" -v from="$((end - (end - start) / 4))" '
  $1 <= fe && $2 > first { first = $2 }
  $1 >= from && $2 > last { last = $2 }
  { n++ }
  END { print first + 0, last + 0, n + 0 }' "$samples")"
[ "$first" -gt 0 ] && [ "$last" -gt 0 ] || fail "too few memory samples ($count)"
echo "soak: $rounds rounds in $((end - start)) s; RSS peak of the first round $((first / 1024)) MiB, of the last quarter $((last / 1024)) MiB ($count samples in $samples)"
[ $((last * 100)) -le $((first * (100 + growth))) ] || fail "memory grew more than $growth %"
echo "soak: passed"
