# Playing the program from a script, on a virtual display of its own: sourced by scripts/soak.sh
# and benchmarks/frame/measure-frame.sh. Every input waits for its effect (a new log line, the
# window's size), so input that is lost fails the run with a message instead of stalling it.
# The sourcing script sets `log` (the program's vandrel.log) and `out` (a folder for its files)
# and defines fail MESSAGE.

xvfb_pid=
game_pid=
window=

# start_display DIR: a display of its own. Auto-repeat starts only after a key was held for 60 s
# (the longest delay X keeps), so a held key gives one press; the server is not reset when its
# last client leaves.
start_display() {
  mkfifo "$1/display" "$1/pause"
  # An idle wait without a process of its own: a read of a pipe nobody writes to.
  exec {pause_fd}<>"$1/pause"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset -ardelay 60000 3>"$1/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number=
  read -r number <"$1/display" || true
  [ -n "$number" ] || fail "Xvfb did not start"
  export DISPLAY=":$number"
}
pause() { read -r -t "$1" -u "$pause_fd" || true; }

alive() { kill -0 "$game_pid" 2>/dev/null; }
ended() { ! alive; }

# wait_for SECONDS WHAT COMMAND...: polls the condition every 0.25 s; fails when the program ends
# or the time runs out.
wait_for() {
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    alive || fail "the program ended while waiting for $what"
    [ $SECONDS -lt $end ] || fail "no $what within $limit s"
    pause 0.25
  done
}

# The log is read as it grows, by the shell itself (a grep per poll would cost more CPU time than
# the program's frames): its whole lines so far, and per pattern how far it was counted.
log_fd=
log_lines=()
log_partial=
declare -A counted_to counted_lines
read_log() {
  if [ -z "$log_fd" ]; then
    [ -e "$log" ] || return 0
    exec {log_fd}<"$log"
  fi
  local line
  while IFS= read -r -u "$log_fd" line; do
    log_lines+=("$log_partial$line")
    log_partial=
  done
  log_partial+=$line
}
# forget_log: the next reads start a new log from its beginning (for a program started again).
forget_log() {
  [ -z "$log_fd" ] || exec {log_fd}<&-
  log_fd=
  log_lines=()
  log_partial=
  counted_to=()
  counted_lines=()
}
# count PATTERN: sets `counted` to the number of the log's lines that match the pattern (extended
# regular expression).
counted=0
count() {
  read_log
  local i=${counted_to[$1]:-0} n=${counted_lines[$1]:-0}
  for (( ; i < ${#log_lines[@]}; i++)); do
    [[ ${log_lines[i]} =~ $1 ]] && n=$((n + 1))
  done
  counted_to[$1]=$i
  counted_lines[$1]=$n
  counted=$n
}
more_than() {
  count "$1"
  [ "$counted" -gt "$2" ]
}
logged() { more_than "$1" 0; }

# xdo ARGUMENTS...: one xdotool command; an error or a hang fails the run.
xdo() {
  local code=0
  timeout 60 xdotool "$@" >/dev/null 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail "xdotool $* failed (exit code $code)"
}

find_window() {
  window=$(xdotool search --onlyvisible --pid "$game_pid" --name '^Vandrel$' 2>/dev/null | head -1)
  [ -n "$window" ]
}
size() { xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/ *Geometry: //p'; }
sized() { [ "$(size)" = "$1" ]; }
# The program ignores input while its title picture is up; the main menu that follows is known by
# its title strip. menu_shown STRIP: the window's top 800 x 100 pixels match the strip.
menu_shown() {
  import -window "$window" -crop 800x100+0+0 +repage "$out/strip.png" 2>/dev/null || return 1
  local difference
  difference=$(compare -metric MAE "$out/strip.png" "$1" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p')
  awk -v d="$difference" 'BEGIN { exit !(d != "" && d + 0 < 0.01) }'
}
# wait_for_main_menu DATA: waits for the main menu (its picture in DATA/pics) after the title.
wait_for_main_menu() {
  convert "$1/pics/menu_title_mainmenu.png" -crop 800x100+0+0 +repage "$out/menu-strip.png"
  wait_for 180 "main menu after the title" menu_shown "$out/menu-strip.png"
}

# The program pauses while its window is inactive: input then has no effect. The two lines come
# in turns, each for a change.
active() {
  count '^MainWindow activated'
  local activations=$counted
  count '^MainWindow deactivated'
  [ "$activations" -gt "$counted" ]
}

# Keys go to the window with the input focus, the buttons to the window under the pointer. The
# pointer is moved only when it is outside: the program turns the player with its moves.
focus() {
  active || fail "the main window is inactive (it lost the input focus)"
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] || xdo windowfocus --sync "$window"
  [ "$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')" = "$window" ] ||
    xdo mousemove --window "$window" 200 200
}

# The program reads the devices once a frame: a press must last at least one frame to be seen.
# hold KEY SECONDS (one xdotool for the press, the hold and the release).
hold() { xdo keydown "$1" sleep "$2" keyup "$1"; }
# tap KEY: a key pressed and released as a person does.
tap() { hold "$1" 0.1; }

# hold_until KEY WHAT COMMAND...: holds the key until the condition holds (less than the repeat delay).
hold_until() {
  local key=$1 what=$2
  shift 2
  ! "$@" || fail "$what before the key $key was pressed"
  xdo keydown "$key"
  wait_for 55 "$what after the key $key" "$@"
  xdo keyup "$key"
}

# console LINE...: opens the console, runs each line, closes it. The last line, the mode list,
# prints "<n> modes."; it shows that every line before it reached the console. Its keys are
# pressed as a person presses them, each held a moment.
console_ack='^[0-9]* modes\.$'
console() {
  local before line
  count "$console_ack"
  before=$counted
  focus
  tap grave
  for line in "$@" g_modelist; do
    xdo type --delay 100 -- "$line"
    tap Return
  done
  wait_for 180 "answer to the console lines '$*' (typed input lost?)" more_than "$console_ack" "$before"
  tap grave
}

# attack BUTTON: holds the mouse button until the player's move is entered.
attacks=0
attack() {
  local before
  count '^Completed: '
  before=$counted
  xdo mousedown "$1"
  wait_for 60 "move entered with mouse button $1" more_than '^Completed: ' "$before"
  xdo mouseup "$1"
  attacks=$((attacks + 1))
  ! logged '^Fallen: player' || fail "the player fell: the death popup would take the input"
}

# wait_for_window: waits until the program has loaded and shows its window, and focuses it.
wait_for_window() {
  wait_for 300 "'game loaded' in the log" logged "game loaded"
  wait_for 60 "window of the program" find_window
  xdo windowfocus --sync "$window"
}

# quit_program: the console's quit; waits for the program to end (its exit code: wait "$game_pid").
quit_program() {
  focus
  tap grave
  xdo type --delay 100 -- quit
  tap Return
  wait_for 300 "end of the program after quit" ended
}

stop_processes() {
  local pid
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
