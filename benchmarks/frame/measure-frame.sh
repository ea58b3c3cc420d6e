#!/usr/bin/env bash
# The whole frame of the release program on technologymap on the machine's GL (Mesa's software
# renderer under Xvfb): benchmarks/frame/measure-frame.sh [seconds] [program folder]
# Two scenes: the level alone (the player standing at its start) and a fight (the player in the
# spawn trigger of the demo level's fighter group, grown from 4 to 12 by 8 more spawn nodes of
# group b compiled into a sandbox's Data, punching and kicking). Each is measured for the given
# time (default 20 s) with llvmpipe's default raster threads and with LP_NUM_THREADS=0 (SCENES and
# THREADS, such as SCENES=fight THREADS=default, measure fewer). Prints per run the frame time
# (mean, p50, p99) from the engine's frame times (VANDREL_FRAME_TIMES), the main thread's CPU time
# a frame (/proc), the fixed step, the peak memory (VmHWM) and the time to the first frame.
# The program writes the frame it draws (VANDREL_CAPTURE_FRAME) at CAPTURES_PER_RUN (default 16)
# even times of the measured ones; the frames a capture slows (from its request to its file's
# last write, and 50 ms after) are left out of the figures. Beside each run, the plain GL program
# (build/release/benchmarks/plain_frame) draws those frames for the same time, each for an equal
# share of it, with the same threads, and puts each through the gamma ramp the program showed it
# through, if any: once sending each frame to GL whole at the swap, as directly as GL allows, and
# once flushing GL between draws where the program did (on a software renderer it hands the frame
# over in pieces). The ratio is taken scene for scene: the program's frames in the quarter second
# before each capture against the plain program's of that capture (a fight's scenes vary more
# than the two programs do). CAPTURES=DIR takes the frames from DIR/<scene>-*.frame instead (for a
# program that cannot write them; the ratio is then that of the two means). The program folder
# defaults to build/release/bin. Screenshots and frames stay in build/measure-frame:
# <scene>-<threads>.png; the frames <scene>-<threads>-<k>.frame, the program's picture of each
# (before the ramp) beside it (.frame.ppm) and the plain program's (.frame.plain.ppm);
# <scene>-<threads>-written.png and <scene>-<threads>-plain.png are the first pair. How many pixels
# of each pair differ by more than 8% is printed.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
bin=${2:-build/release/bin}
bin=$(cd "$bin" && pwd)
for f in vandrel game.so libplatform.so Data data; do
  [ -e "$bin/$f" ] || { echo "measure-frame: $bin/$f is missing (scripts/build.sh release)" >&2; exit 2; }
done
compiler=build/release/bin/levelcompiler
[ -x "$compiler" ] || compiler=$bin/levelcompiler
plain=build/release/benchmarks/plain_frame
[ -x "$plain" ] || { echo "measure-frame: $plain is missing (scripts/build.sh release)" >&2; exit 2; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "measure-frame: $tool is needed" >&2; exit 2; }
done
out=build/measure-frame
rm -rf "$out"
mkdir -p "$out/bin/Data/maps" "$out/session" "$out/elsewhere"
out=$(cd "$out" && pwd)
for f in vandrel game.so libplatform.so data; do ln -s "$bin/$f" "$out/bin/$f"; done
# A copy of the data (the file system does not follow links to folders), the level replaced.
rm -rf "$out/bin/Data"
cp -rL "$bin/Data" "$out/bin/Data"
{
  cat content/maps/technologymap.map
  kinds=(MixedFighter StrongKicker StrongPuncher LightKicker)
  for i in 0 1 2 3 4 5 6 7; do
    printf '{\n"classname" "spawnnode"\n"origin" "%d %d 40"\n"group" "b"\n"spawntype" "0"\n"enemytype" "%s"\n}\n' \
      $((1200 + 100 * (i % 4))) $((1120 + 140 * (i / 4))) "${kinds[i % 4]}"
  done
} >"$out/technologymap.map"
"$compiler" "$out/technologymap.map" "$out/bin/Data/maps/technologymap.bsp" >/dev/null

log=$out/bin/vandrel.log
fail() {
  echo "measure-frame: $*" >&2
  tail -20 "$log" >&2 2>/dev/null || true
  exit 1
}
# shellcheck source=../../scripts/drive-program.sh
source scripts/drive-program.sh
trap 'stop_processes "$game_pid" "$xvfb_pid"' EXIT
start_display "$out"
ticks=$(getconf CLK_TCK)

# The main thread's user and system time in clock ticks.
main_thread_ticks() { sed 's/^.*) //' "/proc/$game_pid/task/$game_pid/stat" | awk '{ print $12 + $13 }'; }

# run SCENE THREADS: one run of the program; prints one line of figures.
run() {
  local scene=$1 threads=$2
  rm -f "$out/frames.txt" "$log"
  forget_log
  # The program writes its settings back when it ends: each run starts from these.
  printf '[Graphics]\nWindowed=1\nWidth=1024\nHeight=768\nBpp=32\n' >"$out/bin/vandrel.ini"
  (
    cd "$out/elsewhere"
    export XDG_RUNTIME_DIR=$out/session VANDREL_INSTANCE_SCOPE=measure-$$ CI=1 ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
    export VANDREL_FRAME_TIMES=$out/frames.txt VANDREL_CAPTURE_FRAME=$out/$scene.frame
    [ "$threads" = default ] || export LP_NUM_THREADS=$threads
    exec "$out/bin/vandrel" /map technologymap >"$out/output.txt" 2>&1
  ) &
  game_pid=$!
  local started
  started=$(date +%s%6N)
  window=
  wait_for_window
  wait_for_main_menu "$out/bin/Data"
  focus
  hold_until Escape "level's window (1024x768)" sized 1024x768
  if [ "$scene" = fight ]; then
    # Facing the fighters (north, along +y).
    console "setpos 1216 960 40 90"
    logged "^player at 1216 960 40 yaw 90" || fail "setpos did not place the player"
  fi
  local first
  first=$(sed -n 's/^first_frame //p' "$out/frames.txt")
  [ -n "$first" ] || fail "no first frame in $out/frames.txt"
  local mark cpu0 end shot_at shot= captured=0 captures=${CAPTURES_PER_RUN:-16} started_at=$SECONDS
  [ -z "${CAPTURES:-}" ] || captures=0
  skip= skipped_ticks=0 requests=
  mark=$(($(date +%s%6N) - first))
  cpu0=$(main_thread_ticks)
  end=$((SECONDS + seconds))
  shot_at=$((SECONDS + seconds / 2))
  rm -f "$out/$scene-$threads-"*.frame*
  while [ $SECONDS -lt $end ]; do
    if [ "$scene" = fight ]; then
      focus
      for b in 1 1 3 1 3; do attack $b; done
    else
      pause 0.5
    fi
    if [ -z "$shot" ] && [ $SECONDS -ge "$shot_at" ]; then
      import -window "$window" "$out/$scene-$threads.png"
      shot=done
    fi
    # The k-th capture at (k + 1/2) / captures of the measured time.
    if [ "$captured" -lt "$captures" ] &&
      [ $SECONDS -ge $((started_at + (2 * captured + 1) * seconds / (2 * captures))) ]; then
      capture "$scene" "$threads" "$captured" "$first"
      captured=$((captured + 1))
    fi
  done
  for (( ; captured < captures; captured++)); do
    capture "$scene" "$threads" "$captured" "$first"
  done
  local cpu1 peak
  cpu1=$(main_thread_ticks)
  peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$game_pid/status")
  quit_program
  local code=0
  wait "$game_pid" || code=$?
  [ "$code" -eq 0 ] || fail "the program ended with exit code $code"
  game_pid=
  local extra=
  if [ "$scene" = fight ]; then
    count '^Hit: '
    extra=" hits $counted"
  fi
  # In the order they were captured, as the requests.
  local frames=() k
  for ((k = 0; k < captures; k++)); do frames+=("$out/$scene-$threads-$k.frame"); done
  if [ -n "${CAPTURES:-}" ]; then
    frames=("$CAPTURES/$scene-"*.frame)
  fi
  [ -e "${frames[0]}" ] || fail "no frame of the $scene to draw again (in ${CAPTURES:-$out})"
  # The measured frames, less those a capture slowed.
  awk -v from="$mark" -v skip="$skip" '
    BEGIN { n = split(skip, s, " ") }
    NF == 4 && $1 >= from {
      for (i = 1; i < n; i += 2) if ($1 >= s[i] && $1 <= s[i + 1]) next
      print
    }' "$out/frames.txt" >"$out/measured.txt"
  game_mean=$(awk '{ s += $2; n++ } END { printf "%.3f", s / n / 1000 }' "$out/measured.txt")
  awk -v started="$started" -v first="$first" -v peak="$peak" -v cpu="$((cpu1 - cpu0 - skipped_ticks))" \
    -v ticks="$ticks" -v name="$scene, threads $threads:" -v extra="$extra" '
    { frames[n++] = $2; if ($3 > 0) { stepsum += $4; stepcount += $3 } framesum += $2 }
    function sort(a, k,   i, j, t) {
      for (i = 1; i < k; i++) { t = a[i]; for (j = i - 1; j >= 0 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    }
    END {
      if (n == 0) { print name " no frames measured"; exit 1 }
      sort(frames, n)
      printf "%-26s frame mean %6.2f ms  p50 %6.2f ms  p99 %6.2f ms  main-thread CPU %5.2f ms/frame  (%d frames;" \
        " step %.3f ms; peak %.0f MiB; first frame %.2f s%s)\n",
        name, framesum / n / 1000, frames[int(n * 0.5)] / 1000, frames[int(n * 0.99)] / 1000,
        cpu / ticks * 1000 / n, n, stepcount ? stepsum / stepcount / 1000 : 0, peak / 1024,
        (first - started) / 1e6, extra
    }' "$out/measured.txt"
  local flushes=
  for flushes in "" --flushes; do
    plain_run "$threads" "$flushes" "${frames[@]}"
  done
}

# plain_run THREADS FLUSHES FRAME...: the plain program on the frames (FLUSHES --flushes or empty),
# its figures and the ratio of the program's to them.
plain_run() {
  local threads=$1 flushes=$2 label="  plain GL, same frames:"
  shift 2
  local frames=("$@")
  [ -z "$flushes" ] || label="  plain GL, flushed so too:"
  # The pictures once: flushed or not, GL draws the same.
  local figures plain_mean plain_means option=--pictures
  [ -z "$flushes" ] || option=$flushes
  figures=$(
    [ "$threads" = default ] || export LP_NUM_THREADS=$threads
    "$plain" "$option" "$seconds" 1024 768 "${frames[@]}"
  ) || fail "the plain GL program failed on ${frames[*]}"
  printf '%-26s %s\n' "$label" "$figures"
  if [ -z "$flushes" ]; then
    local f differing=
    for f in "${frames[@]}"; do
      [ -e "$f.ppm" ] || continue
      differing+=" $(compare -metric AE -fuzz 8% "$f.ppm" "$f.plain.ppm" null: 2>&1 || true)"
    done
    [ -z "$differing" ] || printf '  pixels differing by more than 8%% (program / plain GL, each frame):%s\n' "$differing"
    [ ! -e "${frames[0]}.ppm" ] || convert "${frames[0]}.ppm" "$out/$scene-$threads-written.png"
    convert "${frames[0]}.plain.ppm" "$out/$scene-$threads-plain.png"
  fi
  plain_mean=$(sed -n 's/^frame mean \([0-9.]*\) ms.*/\1/p' <<<"$figures")
  plain_means=$(sed -n "s/^each frame's mean (ms): //p" <<<"$figures")
  if [ -n "$requests" ]; then
    # Scene for scene: the program's frames of the quarter second before each request against the
    # plain program's of the frame captured right after it.
    awk -v requests="$requests" -v plain="$plain_means" -v label="${flushes:+, flushed so too}" '
      BEGIN { n = split(requests, r, " "); split(plain, p, " ") }
      NF == 4 { for (k = 1; k <= n; k++) if ($1 >= r[k] - 250000 && $1 < r[k]) { sum[k] += $2; count[k]++ } }
      END {
        for (k = 1; k <= n; k++) if (count[k] && p[k] > 0) { game += sum[k] / count[k] / 1000; shown += p[k]; pairs++ }
        if (!pairs) { print "  ratio: no frames before the captures"; exit 1 }
        printf "  ratio (game / plain GL%s, scene for scene): %.2f  (game %.2f ms, plain GL %.2f ms, %d scenes)\n",
          label, game / shown, game / pairs, shown / pairs, pairs
      }' "$out/frames.txt"
  else
    awk -v g="$game_mean" -v p="$plain_mean" -v label="${flushes:+, flushed so too}" \
      'BEGIN { printf "  ratio (game / plain GL%s, the means): %.2f\n", label, g / p }'
  fi
}

# capture SCENE THREADS K FIRST: has the program write the frame it draws next to
# <scene>-<threads>-<k>.frame. Adds to `skip` the times (µs from the first frame) between which
# the program's frames are slowed by it, and to `skipped_ticks` the main thread's CPU time meanwhile.
capture() {
  local file=$out/$1.frame requested written ticks_before
  rm -f "$file" "$file.ppm"
  ticks_before=$(main_thread_ticks)
  requested=$(($(date +%s%6N) - $4))
  touch "$file.request"
  # Polled often: the frames until it is seen are left out.
  local limit=$((SECONDS + 120))
  until [ -e "$file" ]; do
    alive || fail "the program ended while writing $file"
    [ $SECONDS -lt $limit ] || fail "no frame written to $file within 120 s"
    pause 0.01
  done
  written=$(($(stat -c %.6Y "$file" | tr -d .) - $4))
  skipped_ticks=$((skipped_ticks + $(main_thread_ticks) - ticks_before))
  mv "$file" "$out/$1-$2-$3.frame"
  [ ! -e "$file.ppm" ] || mv "$file.ppm" "$out/$1-$2-$3.frame.ppm"
  skip+=" $requested $((written + 50000))"
  requests+=" $requested"
}

echo "program: $bin; load before: $(uptime | sed 's/.*load average: //')"
for scene in ${SCENES:-level fight}; do
  for threads in ${THREADS:-default 0}; do
    run "$scene" "$threads"
  done
done
echo "load after: $(uptime | sed 's/.*load average: //'); screenshots in $out"
