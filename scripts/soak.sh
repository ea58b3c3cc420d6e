#!/usr/bin/env bash
# Plays the sanitizer build of the program (or SOAK_BIN's, below) for a while: scripts/soak.sh [seconds]
# Rounds of level changes, menu toggles, fights (fighters spawned, punches, kicks), console commands
# and device resets (the graphics reset command) until the time is up, on a
# virtual display of its own, with the process's memory (VmRSS) sampled from /proc every 2 s.
# The run fails on a crash, a hang, a sanitizer or leak report, an unclean exit, or memory that
# grows: the highest sample of the run's last quarter may exceed the highest sample of the first two
# rounds by at most SOAK_GROWTH_PERCENT (default 10) percent. The first round alone is no steady
# state: its peak has stayed 20 to 40 MiB below every later round's, a step that does not come
# again. The run plays three rounds at the least, so that one comes after the two.
# Needs build/asan (scripts/build.sh asan) and the release build's Data (scripts/build.sh release).
# SOAK_BIN names another folder of the program to play (e.g. build/release/bin): its game library
# is gamed.so or game.so, whichever it holds.
# Every input waits for its effect (scripts/drive-program.sh): one that is lost fails the run with
# a message. The end prints what was played, the CPU time spent and the memory figures; samples,
# the log and any report stay in build/soak.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-120}
growth=${SOAK_GROWTH_PERCENT:-10}
programs=${SOAK_BIN:-build/asan/bin}
data=build/release/bin
library=gamed.so
[ -e "$programs/$library" ] || [ ! -e "$programs/game.so" ] || library=game.so
for f in "$programs/vandrel" "$programs/$library" "$programs/libplatform.so" "$data/Data" "$data/data"; do
  if [ ! -e "$f" ]; then
    echo "soak: $f is missing (scripts/build.sh asan and scripts/build.sh release)" >&2
    exit 2
  fi
done
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is needed" >&2; exit 2; }
done

out=${SOAK_DIR:-build/soak}
rm -rf "$out"
mkdir -p "$out/bin" "$out/session" "$out/elsewhere" "$out/reports"
out=$(cd "$out" && pwd)
bin=$(cd "$programs" && pwd)
for f in vandrel "$library" libplatform.so; do ln -s "$bin/$f" "$out/bin/$f"; done
for f in Data data; do ln -s "$(pwd)/$data/$f" "$out/bin/$f"; done
# The user's mode differs from the menu's 800 x 600: the window's size tells which is up. It is
# small, as the software renderer's cost grows with the pixels.
printf '[Graphics]\nWindowed=1\nWidth=640\nHeight=480\nBpp=32\n' >"$out/bin/vandrel.ini"
log=$out/bin/vandrel.log
samples=$out/rss.txt

fail() {
  echo "soak: FAILED: $*" >&2
  tail -20 "$log" >&2 2>/dev/null || true
  for r in "$out"/reports/*; do [ -e "$r" ] && head -60 "$r" >&2; done
  exit 1
}
# shellcheck source=drive-program.sh
source scripts/drive-program.sh
sampler_pid=
trap 'stop_processes "$sampler_pid" "$game_pid" "$xvfb_pid"' EXIT
start_display "$out"
# Mesa's software renderer on one thread of its own: the sanitizer build costs CPU enough.
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=${LP_NUM_THREADS:-1}

# A small quarantine keeps freed memory from looking like growth; leaks are checked at exit. The
# leak check leaves out the system's message bus library (the window library's connection to it
# lives as long as the process), never the program's own code or the graphics driver.
cat >"$out/lsan.supp" <<'EOF_SUPP'
leak:libdbus-1.so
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

wait_for_window
in_menu() { sized 800x600; }
in_level() { local s; s=$(size); [ -n "$s" ] && [ "$s" != "800x600" ]; }
wait_for_main_menu "$data/Data"

(
  while kill -0 "$game_pid" 2>/dev/null; do
    rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$game_pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo "$SECONDS $rss" >>"$samples"
    pause 2
  done
) &
sampler_pid=$!

levels=0
toggles=0
resets=0
lines=0
fights=0
run() {
  console "$@"
  lines=$((lines + $#))
}
load() {
  run "map $1"
  levels=$((levels + 1))
}
# A level loaded from the menu waits behind it; one loaded in a level is played at once.
to_level() {
  in_level && return
  focus
  hold_until Escape "level's window (not 800x600)" in_level
  toggles=$((toggles + 1))
}
to_menu() {
  focus
  hold_until Escape "menu's window (800x600)" in_menu
  toggles=$((toggles + 1))
}
# place X Y Z YAW: puts the player there, facing along the yaw (degrees).
place() {
  local at="player at $1 $2 $3 yaw $4" before
  count "^$at"
  before=$counted
  run "setpos $1 $2 $3 $4"
  more_than "^$at" "$before" || fail "setpos $* did not place the player"
}
reset_device() {
  local before
  count '^Applying changes to the graphics device'
  before=$counted
  run g_reset
  more_than '^Applying changes to the graphics device' "$before" || fail "g_reset did not reset the device"
  wait_for 120 "level's window after the reset" in_level
  resets=$((resets + 1))
}
# A fight: walking, turning, punches, kicks and jumps.
fight() {
  local i
  focus
  for i in 1 2 3 4; do
    xdo mousemove_relative -- 40 0
    hold w 0.4
    attack 1
    attack 1
    attack 3
    hold space 0.2
  done
  fights=$((fights + 1))
}
# One round: each level loaded and played, the menu opened and closed, commands, resets.
# The fighters of technologymap spawn when the player enters their trigger; the next load
# brings the player back with the whole of their life.
round() {
  load technologymap
  to_level
  place 1216 960 40 90
  fight
  run fps "drawbbox 1"
  place 200 320 40 0
  fight
  run "drawbbox 0" fps
  to_menu
  to_level
  reset_device
  load tutorial
  to_level
  run ai_spawn ai_spawn
  fight
  run ai_togglediag ai_listcommand "no_such_command 1 2" "c_frac 0.6" "c_frac 0.4"
  fight
  to_menu
}

# The player takes no damage, so no fight ends in the death popup.
run "ycjrnxkhjmsa 1"
start=$SECONDS
rounds=0
settled_end=
while :; do
  round
  rounds=$((rounds + 1))
  [ "$rounds" -ne 2 ] || settled_end=$SECONDS
  [ $((SECONDS - start)) -lt "$seconds" ] || [ "$rounds" -lt 3 ] || break
done
end=$SECONDS

# CPU seconds of this shell's ended children, from its own times (written to a file: a command
# substitution's shell would report its own): the tools' before the program ends, then with it.
cpu_seconds() { awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } printf "%.0f", s }' "$out/times.txt"; }
times >"$out/times.txt"
tools_cpu=$(cpu_seconds)
quit_program
set +e
wait "$game_pid"
code=$?
set -e
times >"$out/times.txt"
program_cpu=$(($(cpu_seconds) - tools_cpu))
game_pid=
kill "$sampler_pid" 2>/dev/null || true
wait "$sampler_pid" 2>/dev/null || true
sampler_pid=

[ -z "$(ls -A "$out/reports")" ] || fail "sanitizer report"
[ "$code" -eq 0 ] || fail "exit code $code"
! grep -q -E 'runtime error|AddressSanitizer|LeakSanitizer' "$log" "$out/output.txt" || fail "sanitizer output"
# The debug heaps' own report of blocks still allocated at shutdown.
! grep -q 'Detected memory leaks' "$log" "$out/output.txt" || fail "memory leaks reported at shutdown"

# Memory: the first two rounds' peak against the peak of the last quarter of the run.
read -r first last taken <<<"$(awk -v fe="$settled_end" -v from="$((end - (end - start) / 4))" '
  $1 <= fe && $2 > first { first = $2 }
  $1 >= from && $2 > last { last = $2 }
  { n++ }
  END { print first + 0, last + 0, n + 0 }' "$samples")"
[ "$first" -gt 0 ] && [ "$last" -gt 0 ] || fail "too few memory samples ($taken)"
count '^Hit: '
hits=$counted
count '^Fallen: '
echo "soak: $rounds rounds in $((end - start)) s: $levels level changes, $toggles menu toggles, $resets device resets, $lines console lines, $fights fights ($attacks moves entered, $hits hits, $counted falls)"
echo "soak: CPU time of the program $program_cpu s, of the script's tools $tools_cpu s"
echo "soak: RSS peak of the first two rounds $((first / 1024)) MiB, of the last quarter $((last / 1024)) MiB ($taken samples in $samples)"
[ $((last * 100)) -le $((first * (100 + growth))) ] || fail "memory grew more than $growth %"
echo "soak: passed"
