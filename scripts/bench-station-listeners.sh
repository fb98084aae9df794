#!/usr/bin/env bash
# The whole program on air with thousands of listeners on 127.0.0.1: first LISTENERS (10000) arrive, listen for
# SECONDS_LISTENING (30) and leave together (tests/bench/listener_load), then CHURN (3000) at a time come and go for
# as long (tests/support/listener_crowd.py). Prints how long MPRIS takes to answer meanwhile (median and slowest)
# and the GUI thread's busy share, the same for the 10 s after each, and how long SIGTERM takes to end the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
[[ -f build-bench/build.ninja ]] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARVOLIN_BENCHMARKS=ON
cmake --build build-bench --target marvolin marvolin_empty_database listener_load > /dev/null

LISTENERS=${LISTENERS:-10000}
CHURN=${CHURN:-3000}
SECONDS_LISTENING=${SECONDS_LISTENING:-30}
PORT=18100
ulimit -n "$(ulimit -Hn)"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp build-bench/app/marvolin build-bench/DB.mdb "$work/"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=600" -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k "$work/tone.mp3"
printf '0\r\n%s|Тон|Ля|10:00|600|\r\n' "$work/tone.mp3" > "$work/LastPlaylist.mvpl"
printf '%s\n' "[tabConnection]" "ePort=$PORT" "cbMyIPAdress=0" "rbSelectIP=0" "rbIPCustom=1" \
  "eMyCustomIP=127.0.0.1" "[sGroupBox3]" "chCheckUpdates=0" "UpdateURL=http://127.0.0.1:9/Marvolin.dat" \
  "[tabIntegration]" "chUseIntegration=0" "[ClientsF]" "eMaxUsers=$((LISTENERS + 100))" > "$work/settings.ini"

dbus-daemon --session --nofork --print-address=1 > "$work/bus" &
for _ in $(seq 50); do [[ -s "$work/bus" ]] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
QT_QPA_PLATFORM=offscreen "$work/marvolin" 2> /dev/null &
program=$!

mpris() {
  dbus-send --session --print-reply --reply-timeout=10000 --dest=org.mpris.MediaPlayer2.marvolin \
    /org/mpris/MediaPlayer2 "$@" 2> /dev/null
}
status() { mpris org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:PlaybackStatus; }
# Milliseconds one question takes to be answered.
ask_ms() {
  local t0 t1
  t0=$(date +%s%N); status > /dev/null || true; t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
gui_ticks() { awk '{print $14 + $15}' "/proc/$program/task/$program/stat"; }
# Asks every half second while `$1` runs (or for `$2` seconds); prints "median slowest busy%" of that time.
sample() {
  local watched=$1 seconds=$2 ticks0 ticks1 t0 t1 times=()
  ticks0=$(gui_ticks); t0=$(date +%s%N)
  while { [[ -n "$watched" ]] && kill -0 "$watched" 2> /dev/null; } ||
        { [[ -z "$watched" ]] && (( ($(date +%s%N) - t0) / 1000000000 < seconds )); }; do
    times+=("$(ask_ms)")
    sleep 0.5
  done
  ticks1=$(gui_ticks); t1=$(date +%s%N)
  local sorted; sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  local count=${#times[@]}
  echo "$(echo "$sorted" | sed -n "$(((count + 1) / 2))p") $(echo "$sorted" | tail -n 1)" \
    "$(echo "100 * ($ticks1 - $ticks0) / $(getconf CLK_TCK) / (($t1 - $t0) / 1000000000)" | bc -l)"
}

for _ in $(seq 100); do status > /dev/null && break; sleep 0.2; done
mpris org.mpris.MediaPlayer2.Player.Play > /dev/null
for _ in $(seq 100); do status | grep -q Playing && break; sleep 0.2; done
read -r idle_median idle_worst idle_busy < <(sample "" 5)

build-bench/tests/listener_load "$PORT" / "$LISTENERS" "$SECONDS_LISTENING" > "$work/load.txt" &
load=$!
read -r load_median load_worst load_busy < <(sample "$load" 0)
wait "$load" || true
read -r left_median left_worst left_busy < <(sample "" 10)

python3 tests/support/listener_crowd.py "$PORT" "$CHURN" "$SECONDS_LISTENING" > "$work/crowd.txt" &
crowd=$!
read -r churn_median churn_worst churn_busy < <(sample "$crowd" 0)
wait "$crowd" || true
read -r after_median after_worst after_busy < <(sample "" 10)

t0=$(date +%s%N)
kill -TERM "$program"
for _ in $(seq 300); do kill -0 "$program" 2> /dev/null || break; sleep 0.05; done
t1=$(date +%s%N)

printf '%-40s %-26s %s\n' "${SECONDS_LISTENING} s each" "MPRIS ms (median/slowest)" "GUI thread busy"
row() { printf '%-40s %-26s %.1f %%\n' "$1" "$2 / $3" "$4"; }
row "on air, nobody listening" "$idle_median" "$idle_worst" "$idle_busy"
row "$LISTENERS arriving and listening" "$load_median" "$load_worst" "$load_busy"
row "the 10 s after they left together" "$left_median" "$left_worst" "$left_busy"
row "$CHURN at a time coming and going" "$churn_median" "$churn_worst" "$churn_busy"
row "the 10 s after those left" "$after_median" "$after_worst" "$after_busy"
echo "target: every answer under 1000 ms"
echo "listeners: $(tail -n 1 "$work/load.txt")"
echo "coming and going: $(cat "$work/crowd.txt")"
echo "SIGTERM to exit: $(((t1 - t0) / 1000000)) ms (target < 5000)"
