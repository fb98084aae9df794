#!/usr/bin/env bash
# Listener benchmark: N listeners (100, 1000, 3000) read a 128 kbit/s stream for 30 s from our listener server and,
# in the same run, from Icecast 2 fed the same file. Prints CPU seconds per listener-hour, memory per listener,
# drops and late listeners, and the ratio of the two servers' CPU. Everything stays on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
dpkg-query -W -f='${Status}' icecast2 2>/dev/null | grep -q "install ok installed" || {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends icecast2 > /dev/null
}
[[ -f build-bench/build.ninja ]] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARVOLIN_BENCHMARKS=ON
cmake --build build-bench --target stream_host listener_load > /dev/null

SECONDS_LISTENING=${SECONDS_LISTENING:-30}
COUNTS=(${LISTENER_COUNTS:-100 1000 3000})
ulimit -n "$(ulimit -Hn)"
work=$(mktemp -d)
chmod 755 "$work"  # Icecast reads its folder as its own user
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=120" -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k "$work/stream.mp3"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kib() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
ticks=$(getconf CLK_TCK)

# Runs the load against a server process; prints "cpu-ticks rss-before rss-during load-result". The CPU is counted
# from the moment every listener is in, so a server slow to accept its listeners is measured serving all of them.
measure() {
  local pid=$1 port=$2 path=$3 count=$4
  local cpu0 rss0 rss1 cpu1
  rss0=$(rss_kib "$pid")
  build-bench/tests/listener_load "$port" "$path" "$count" "$SECONDS_LISTENING" > "$work/load.txt" &
  local load=$!
  until grep -q listening "$work/load.txt" || ! kill -0 "$load" 2> /dev/null; do sleep 0.1; done
  cpu0=$(cpu_ticks "$pid")
  sleep $((SECONDS_LISTENING - 3)); rss1=$(rss_kib "$pid")
  wait "$load"
  cpu1=$(cpu_ticks "$pid")
  echo "$((cpu1 - cpu0)) $rss0 $rss1 $(tail -n 1 "$work/load.txt")"
}

# Icecast refuses to run as root: it changes to its own user once its port is open.
mkdir -p "$work/icecast/log" "$work/icecast/web" "$work/icecast/admin"
chown -R icecast2 "$work/icecast"
cat > "$work/icecast/icecast.xml" <<XML
<icecast>
  <limits><clients>10000</clients><sources>2</sources><queue-size>524288</queue-size>
    <burst-on-connect>1</burst-on-connect><burst-size>32000</burst-size></limits>
  <authentication><source-password>bench</source-password><admin-user>admin</admin-user>
    <admin-password>bench</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>18001</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><basedir>$work/icecast</basedir><logdir>$work/icecast/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><errorlog>error.log</errorlog><loglevel>1</loglevel></logging>
  <security><chroot>0</chroot><changeowner><user>icecast2</user><group>icecast</group></changeowner></security>
</icecast>
XML

printf '%-10s %-30s %-30s %s\n' listeners "ours: cpu s/listener-h, KiB/l" "icecast: cpu s/listener-h, KiB/l" "cpu ratio"
for count in "${COUNTS[@]}"; do
  # Both servers are measured with their stream buffers full, so what grows is what the listeners cost: ours gets
  # 70 s of stream at once (its buffer holds 1 MiB), Icecast 35 s of real time (its queue holds 512 KiB).
  build-bench/tests/stream_host 18000 "$work/stream.mp3" $((SECONDS_LISTENING + 15)) 70 > "$work/host.txt" &
  host=$!
  for _ in $(seq 50); do grep -q ready "$work/host.txt" 2>/dev/null && break; sleep 0.1; done
  sleep 3
  read -r ours_ticks ours_rss0 ours_rss1 ours_load < <(measure "$host" 18000 / "$count")
  kill "$host"; wait "$host" 2>/dev/null || true

  icecast2 -c "$work/icecast/icecast.xml" > /dev/null 2>&1 &
  ice=$!
  for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:18001/" && break; sleep 0.1; done
  ffmpeg -v error -re -stream_loop -1 -i "$work/stream.mp3" -c copy -content_type audio/mpeg -f mp3 \
    icecast://source:bench@127.0.0.1:18001/live.mp3 &
  source=$!
  sleep 35
  read -r ice_ticks ice_rss0 ice_rss1 ice_load < <(measure "$ice" 18001 /live.mp3 "$count")
  kill "$source" "$ice"; wait "$source" "$ice" 2>/dev/null || true

  hours=$(echo "$count * $SECONDS_LISTENING / 3600" | bc -l)
  ours_cpu=$(echo "$ours_ticks / $ticks / $hours" | bc -l)
  ice_cpu=$(echo "$ice_ticks / $ticks / $hours" | bc -l)
  ours_mem=$(echo "($ours_rss1 - $ours_rss0) / $count" | bc -l)
  ice_mem=$(echo "($ice_rss1 - $ice_rss0) / $count" | bc -l)
  ratio=$(echo "if ($ice_ticks > 0) $ours_ticks / $ice_ticks else 0" | bc -l)
  printf '%-10s %-30s %-30s %.2f (target <= 0.50)\n' "$count" \
    "$(printf '%.3f, %.1f' "$ours_cpu" "$ours_mem")" "$(printf '%.3f, %.1f' "$ice_cpu" "$ice_mem")" "$ratio"
  echo "           ours:    $ours_load"
  echo "           icecast: $ice_load"
done
