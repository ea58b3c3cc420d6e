#!/usr/bin/env bash
# The whole frame of the release program on technologymap on the machine's GL (Mesa's software
# renderer under Xvfb): benchmarks/frame/measure-frame.sh [seconds] [program folder]
# Two scenes: the level alone (the player standing at its start) and a fight (the player in the
# spawn trigger of the demo level's fighter group, grown from 4 to 12 by 8 more spawn nodes of
# group b compiled into a sandbox's Data, punching and kicking). Each is measured for the given
# time (default 20 s) with llvmpipe's default raster threads and with LP_NUM_THREADS=0. Prints per
# run the frame time (mean, p50, p99) from the engine's frame times (VANDREL_FRAME_TIMES), the
# main thread's CPU time a frame (/proc), the fixed step, the peak memory (VmHWM) and the time to
# the first frame. Beside each, the plain GL program (build/release/benchmarks/plain_frame) draws a
# frame of the same scene that the program wrote in its first run (VANDREL_CAPTURE_FRAME), with the
# same threads, and the ratio of the two mean frame times is printed. CAPTURES=DIR takes the frames
# from DIR/<scene>.frame instead (for a program that cannot write them). The program folder
# defaults to build/release/bin. Screenshots and frames stay in build/measure-frame
# (<scene>-<threads>.png; <scene>.frame and the program's picture of it, <scene>-written.png;
# the plain GL program's picture of that frame, <scene>-<threads>-plain.png).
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
  local mark cpu0 end shot_at shot=
  mark=$(($(date +%s%6N) - first))
  cpu0=$(main_thread_ticks)
  end=$((SECONDS + seconds))
  shot_at=$((SECONDS + seconds / 2))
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
  done
  local cpu1 peak
  cpu1=$(main_thread_ticks)
  peak=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$game_pid/status")
  # A frame for the plain GL program, written after the measured ones.
  if [ ! -e "$out/$scene.frame" ] && [ -z "${CAPTURES:-}" ]; then
    touch "$out/$scene.frame.request"
    wait_for 120 "the frame written to $out/$scene.frame" test -e "$out/$scene.frame"
    # The program's picture of the written frame (before the gamma ramp), beside the plain program's.
    if [ -e "$out/$scene.frame.ppm" ]; then
      convert "$out/$scene.frame.ppm" "$out/$scene-written.png" && rm "$out/$scene.frame.ppm"
    fi
  fi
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
  if [ ! -e "$out/$scene.frame" ] && [ -n "${CAPTURES:-}" ] && [ -e "$CAPTURES/$scene.frame" ]; then
    cp "$CAPTURES/$scene.frame" "$out/$scene.frame"
  fi
  [ -e "$out/$scene.frame" ] || fail "the program wrote no frame of the $scene (and CAPTURES has none)"
  game_mean=$(awk -v from="$mark" 'NF == 4 && $1 >= from { s += $2; n++ } END { printf "%.3f", s / n / 1000 }' \
    "$out/frames.txt")
  awk -v from="$mark" -v started="$started" -v first="$first" -v peak="$peak" -v cpu="$((cpu1 - cpu0))" \
    -v ticks="$ticks" -v name="$scene, threads $threads:" -v extra="$extra" '
    NF == 4 && $1 >= from { frames[n++] = $2; if ($3 > 0) { stepsum += $4; stepcount += $3 } framesum += $2 }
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
    }' "$out/frames.txt"
  local figures plain_mean
  figures=$(
    [ "$threads" = default ] || export LP_NUM_THREADS=$threads
    "$plain" "$out/$scene.frame" "$seconds" 1024 768 "$out/$scene-$threads-plain.ppm"
  ) || fail "the plain GL program failed on $out/$scene.frame"
  convert "$out/$scene-$threads-plain.ppm" "$out/$scene-$threads-plain.png" && rm "$out/$scene-$threads-plain.ppm"
  printf '%-26s %s\n' "  plain GL, same frame:" "$figures"
  plain_mean=$(sed -n 's/^frame mean \([0-9.]*\) ms.*/\1/p' <<<"$figures")
  awk -v g="$game_mean" -v p="$plain_mean" 'BEGIN { printf "  ratio (game / plain GL): %.2f\n", g / p }'
}

echo "program: $bin; load before: $(uptime | sed 's/.*load average: //')"
for scene in level fight; do
  for threads in default 0; do
    run "$scene" "$threads"
  done
done
echo "load after: $(uptime | sed 's/.*load average: //'); screenshots in $out"
