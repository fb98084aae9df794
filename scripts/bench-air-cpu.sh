#!/usr/bin/env bash
# The whole program on air with nobody listening for LENGTH seconds (60): prints the CPU-seconds the program's own
# process and its `lame` took meanwhile and their ratio (target: program <= 0.5 x encoder).
# PROFILE=1 records the program with `perf` meanwhile and prints its hottest functions; SETTINGS adds lines to its
# settings.ini (SETTINGS=$'[tabLoudness]\nchNormalizeLoudness=1' measures the air with levelled loudness).
# WINDOW=off runs it on a virtual X display with its windows unmapped, as a minimised window is, instead of on the
# offscreen platform with its window shown.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
WINDOW=${WINDOW:-shown}
if [[ $WINDOW == off ]]; then
  missing=()
  for package in xvfb xdotool; do
    dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  if ((${#missing[@]})); then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi
[[ -f build-bench/build.ninja ]] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARVOLIN_BENCHMARKS=ON
cmake --build build-bench --target marvolin marvolin_empty_database > /dev/null

LENGTH=${LENGTH:-60}
PORT=18110
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp build-bench/app/marvolin build-bench/DB.mdb "$work/"
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=600" -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k "$work/tone.mp3"
printf '0\r\n%s|Тон|Ля|10:00|600|\r\n' "$work/tone.mp3" > "$work/LastPlaylist.mvpl"
# A library row with measured figures, so levelled loudness has a gain to apply (+4 dB, under the peak limit).
sqlite3 "$work/DB.mdb" "INSERT INTO Files (File, Artist, Title, Duration, Loudness, LoudnessRange, TruePeak)
  VALUES ('$work/tone.mp3', 'Тон', 'Ля', 600, -20, 0, -6)"
printf '%s\n' "[tabConnection]" "ePort=$PORT" "cbMyIPAdress=0" "rbSelectIP=0" "rbIPCustom=1" \
  "eMyCustomIP=127.0.0.1" "[sGroupBox3]" "chCheckUpdates=0" "UpdateURL=http://127.0.0.1:9/Marvolin.dat" \
  "[tabIntegration]" "chUseIntegration=0" ${SETTINGS:+"$SETTINGS"} > "$work/settings.ini"

dbus-daemon --session --nofork --print-address=1 > "$work/bus" &
for _ in $(seq 50); do [[ -s "$work/bus" ]] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
platform=offscreen
if [[ $WINDOW == off ]]; then
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
  for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/display")"
  platform=xcb
fi
QT_QPA_PLATFORM=$platform "$work/marvolin" 2> /dev/null &
program=$!

mpris() {
  dbus-send --session --print-reply --reply-timeout=10000 --dest=org.mpris.MediaPlayer2.marvolin \
    /org/mpris/MediaPlayer2 "$@" 2> /dev/null
}
status() { mpris org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:PlaybackStatus; }
# User and system CPU ticks of a process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

for _ in $(seq 100); do status > /dev/null && break; sleep 0.2; done
mpris org.mpris.MediaPlayer2.Player.Play > /dev/null
for _ in $(seq 100); do status | grep -q Playing && break; sleep 0.2; done
encoder=""
for _ in $(seq 100); do
  encoder=$(pgrep -P "$program" -x lame || true)
  [[ -n "$encoder" ]] && break
  sleep 0.1
done
[[ -n "$encoder" ]] || { echo "the encoder did not start" >&2; exit 1; }
if [[ $WINDOW == off ]]; then
  for window in $(xdotool search --pid "$program" 2> /dev/null); do xdotool windowunmap "$window"; done
fi
sleep 3  # past the start of the air

program0=$(ticks "$program"); encoder0=$(ticks "$encoder")
if [[ "${PROFILE:-0}" == 1 ]]; then
  perf record -q -e cpu-clock -F 999 -g -p "$program" -o "$work/perf.data" -- sleep "$LENGTH" 2> /dev/null
else
  sleep "$LENGTH"
fi
program1=$(ticks "$program"); encoder1=$(ticks "$encoder")
kill -TERM "$program"
for _ in $(seq 300); do kill -0 "$program" 2> /dev/null || break; sleep 0.05; done

hz=$(getconf CLK_TCK)
program_s=$(echo "($program1 - $program0) / $hz" | bc -l)
encoder_s=$(echo "($encoder1 - $encoder0) / $hz" | bc -l)
printf 'on air %d s, nobody listening, the window %s\n' "$LENGTH" "$([[ $WINDOW == off ]] && echo 'off the screen' || echo shown)"
printf 'program CPU: %6.2f s (%.1f s per hour)\n' "$program_s" "$(echo "$program_s * 3600 / $LENGTH" | bc -l)"
printf 'lame CPU:    %6.2f s (%.1f s per hour)\n' "$encoder_s" "$(echo "$encoder_s * 3600 / $LENGTH" | bc -l)"
printf 'program / lame: %.2f (target <= 0.50)\n' "$(echo "$program_s / ($encoder_s + 0.000001)" | bc -l)"
if [[ "${PROFILE:-0}" == 1 ]]; then
  perf report -i "$work/perf.data" --no-children --sort symbol --stdio 2> /dev/null | grep -v '^#' | grep '%' |
    head -n 40
fi
