#!/usr/bin/env bash
# A trading room on one machine: Linux network namespaces on a bridge (in a
# namespace of its own, so that nothing touches this machine's own network),
# one namespace for the relay (VxlRelay.exe under Wine, the virtual card
# behind it), terminals in namespaces of their own: the host build of the
# network library (vxlnet-terminal) and RcvExample.exe under Wine with
# net/VxlRcv.dll. Each Wine process has its own prefix and its own
# wineserver, started inside its namespace (Wine makes its sockets in the
# wineserver). Only the addresses of 198.18.40.0/24 (a range set aside for
# tests) inside those namespaces are used.
#
#   scripts/lan-room.sh [--terminals N] [--wine W] [--drops LIST] [--rogue]
#                       [--restart] [--seconds S] [--key] [--direct] [--multicast]
#                       [--mqtt] [--board]
#
#   --terminals N  host terminals (default 3)
#   --wine W       RcvExample terminals under Wine (default 0)
#   --drops LIST   drop rates in % for the terminals, in turn (default 0;
#                  nftables in each terminal's namespace)
#   --rogue        a rogue namespace forging and replaying datagrams with the
#                  relay's source address
#   --restart      the relay is stopped and started again half-way
#   --seconds S    the relay's time on air (default 12; twice S/2 with --restart)
#   --key          a key in every vxlrcv6.ini: keyed checks on
#   --direct       compare with the records the card PC itself delivers
#                  (the relay's --records) instead of the reference replay
#   --multicast    a multicast group instead of the subnet's broadcast
#   --mqtt         one more host terminal that bridges to an MQTT broker
#                  (Debian's mosquitto, in the terminal's namespace), with a
#                  subscriber that must see every record it published
#   --board        one more Wine terminal, without drops: the quote terminal
#                  RcvBoard.exe on the network build, judged against the
#                  relay's datagrams through the library with the terminal's
#                  own registrations (every record it holds sent by the
#                  relay; its status line's network counts)
#
# Ends with the table of lan_check.py (tests/net/): exit 0 when every
# terminal holds only records the relay sent and the exact reference where
# nothing was dropped; 77 when this machine cannot make network namespaces.
# Needs root. Every wait is bounded in count and in time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

terminals=3 wine=0 drops=0 rogue=0 restart=0 seconds=12 keyed=0 direct=0 multicast=0 mqtt=0 board=0
while [ $# -gt 0 ]; do
  case "$1" in
    --terminals) terminals="$2"; shift 2 ;;
    --wine) wine="$2"; shift 2 ;;
    --drops) drops="$2"; shift 2 ;;
    --rogue) rogue=1; shift ;;
    --restart) restart=1; shift ;;
    --seconds) seconds="$2"; shift 2 ;;
    --key) keyed=1; shift ;;
    --direct) direct=1; shift ;;
    --multicast) multicast=1; shift ;;
    --mqtt) mqtt=1; shift ;;
    --board) board=1; shift ;;
    *) echo "lan-room.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
for n in "$terminals" "$wine" "$seconds"; do
  case "$n" in ''|*[!0-9]*) echo "lan-room.sh: counts and seconds are whole numbers" >&2; exit 2 ;; esac
done
[ $((terminals + wine)) -ge 1 ] && [ $((terminals + wine)) -le 200 ] || { echo "lan-room.sh: 1 to 200 terminals" >&2; exit 2; }

say() { echo "== $*" >&2; }

if [ "$(id -u)" != 0 ]; then
  echo "lan-room.sh: SKIPPED: network namespaces need root" >&2
  exit 77
fi
probe="vxlprobe$$"
if ! why="$(ip netns add "$probe" 2>&1)"; then
  echo "lan-room.sh: SKIPPED: this machine cannot make network namespaces (ip netns add: $why)" >&2
  exit 77
fi
ip netns del "$probe"

scripts/setup-deps.sh nftables iproute2 >&2
if [ "$mqtt" = 1 ]; then
  scripts/setup-deps.sh mosquitto mosquitto-clients libmosquitto-dev >&2
  if ! nm "$root/build/host/bin/vxlnet-terminal" 2>/dev/null | grep mosquitto_publish >/dev/null; then
    echo "lan-room.sh: vxlnet-terminal was built without libmosquitto: reconfigure the preset host" >&2; exit 1
  fi
fi
bin="$root/build/win32/bin"
term="$root/build/host/bin/vxlnet-terminal"
need=("$bin/VxlRelay.exe" "$bin/net/VxlRcv.dll" "$bin/RcvExample.exe" "$bin/vxlrcv.vxd")
{ [ "$terminals" -gt 0 ] || [ "$direct" = 0 ] || [ "$board" = 1 ]; } && need+=("$term")
[ "$board" = 0 ] || need+=("$bin/RcvBoard.exe")
for f in "${need[@]}"; do
  [ -e "$f" ] || { echo "lan-room.sh: $f is missing (build the presets win32 and host first)" >&2; exit 1; }
done

tag="vx$(( $$ % 100000 ))"
work="$root/build/lan/$tag"
rm -rf "$root/build/lan" "$root"/build/win32/wine/lan-*  # the last room's files
mkdir -p "$work"
export VXL_WINE_TEMPLATES="${VXL_WINE_TEMPLATES:-$root/build/win32/wine/templates}"
net=198.18.40
port=7060
group=239.255.70.60
key=
[ "$keyed" = 1 ] && key="$(od -An -tx1 -N32 /dev/urandom | tr -d ' \n')"
namespaces=()
pids=()
prefixes=()

cleanup() {
  set +e
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for entry in "${prefixes[@]}"; do
    ns="${entry%%|*}"; prefix="${entry#*|}"
    ip netns exec "$ns" env WINEPREFIX="$prefix" wineserver -k 2>/dev/null
  done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null; done
  for entry in "${prefixes[@]}"; do rm -rf "${entry#*|}"; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The switch: a bridge in a namespace of its own.
sw="${tag}sw"
ip netns add "$sw"; namespaces+=("$sw")
ip -n "$sw" link add br0 type bridge
ip -n "$sw" link set br0 up
ip -n "$sw" link set lo up
member=0
# join NAME HOST: a namespace with eth0 at $net.HOST on the bridge.
join() {
  local ns="${tag}$1" host="$2"
  member=$((member + 1))
  ip netns add "$ns"; namespaces+=("$ns")
  ip link add eth0 netns "$ns" type veth peer name "p$member" netns "$sw"
  ip -n "$sw" link set "p$member" master br0 up
  ip -n "$ns" addr add "$net.$host/24" broadcast "$net.255" dev eth0
  ip -n "$ns" link set eth0 up
  ip -n "$ns" link set lo up
  ip -n "$ns" route add 224.0.0.0/4 dev eth0
}

# vxlrcv6.ini's network section for a terminal (GBK, CRLF) and the demo's
# REGISTER_INFO entries, as the set-up writes them.
terminal_ini() {
  {
    printf '[网络版 NETWORK]\r\n中继地址RELAY=%s\r\n端口PORT=%s\r\n' "$net.1" "$port"
    if [ "$multicast" = 1 ]; then printf '组播地址GROUP=%s\r\n' "$group"; fi
    if [ -n "$key" ]; then printf '密钥KEY=%s\r\n' "$key"; fi
    printf '[信息类登记 REGISTER_INFO]\r\n'
    local i=1
    for v in "2,1" "3,1" "12,2" "13,2" "0,2" "1,2" "2,2" "3,2" "4,2" "5,2" "6,2" "7,2" ""; do
      printf '信息类%d=%s\r\n' "$i" "$v"; i=$((i + 1))
    done
  } | iconv -f UTF-8 -t GBK
}

drop_rule() { # NS PERCENT
  [ "$2" = 0 ] && return 0
  printf 'table inet vxl {\n chain input {\n  type filter hook input priority 0;\n  udp dport %s numgen random mod 100 < %s counter drop\n }\n}\n' \
    "$port" "$2" | ip netns exec "$1" nft -f -
}

IFS=, read -r -a rates <<< "$drops"
rate_of() { echo "${rates[$(( $1 % ${#rates[@]} ))]}"; }

say "room $tag: relay, $terminals host terminals, $wine under Wine, drops ${drops}%$([ "$rogue" = 1 ] && echo ', a rogue')$([ "$restart" = 1 ] && echo ', a relay restart')"
join relay 1
entries=()
index=0
for i in $(seq 1 "$terminals"); do
  name="t$i"; host=$((9 + i)); rate="$(rate_of $index)"; index=$((index + 1))
  join "$name" "$host"
  drop_rule "$tag$name" "$rate"
  mkdir -p "$work/$name"
  terminal_ini > "$work/$name/vxlrcv6.ini"
  ip netns exec "$tag$name" env VXL_WINDOWS_DIR="$work/$name" ASAN_OPTIONS=detect_leaks=0 \
    "$term" --seconds $((seconds * 3 + 120)) --stop-file "$work/stop" --records "$work/$name/records.txt" \
    > "$work/$name/counts.txt" 2> "$work/$name/stderr.txt" &
  pids+=($!)
  entries+=("$name:$rate:host:$work/$name/records.txt:$work/$name/counts.txt")
done

# The MQTT bridge: a host terminal publishing to a broker of its own
# namespace, and a subscriber to everything it publishes.
if [ "$mqtt" = 1 ]; then
  join mq 100
  mkdir -p "$work/mq"
  terminal_ini > "$work/mq/vxlrcv6.ini"
  printf 'listener 1883 127.0.0.1\nallow_anonymous true\npersistence false\n' > "$work/mq/mosquitto.conf"
  ip netns exec "${tag}mq" mosquitto -c "$work/mq/mosquitto.conf" > "$work/mq/broker.txt" 2>&1 &
  broker_pid=$!
  pids+=($broker_pid)
  for _ in $(seq 1 100); do
    ip netns exec "${tag}mq" mosquitto_pub -h 127.0.0.1 -t vxlrcv-probe -n 2>/dev/null && break
    sleep 0.1
  done
  ip netns exec "${tag}mq" mosquitto_sub -h 127.0.0.1 -t 'vxlrcv/#' -v -W $((seconds * 3 + 180)) > "$work/mq/sub.txt" 2>&1 &
  sub_pid=$!
  pids+=($sub_pid)
  ip netns exec "${tag}mq" env VXL_WINDOWS_DIR="$work/mq" ASAN_OPTIONS=detect_leaks=0 \
    "$term" --seconds $((seconds * 3 + 120)) --stop-file "$work/stop" --records "$work/mq/records.txt" \
    --mqtt 127.0.0.1:1883 > "$work/mq/counts.txt" 2> "$work/mq/stderr.txt" &
  bridge_pid=$!
  pids+=($bridge_pid)
  for _ in $(seq 1 300); do grep -q 'listening' "$work/mq/stderr.txt" 2>/dev/null && break; sleep 0.1; done
  grep -q 'listening' "$work/mq/stderr.txt" || { echo "lan-room.sh: the MQTT bridge did not come up:"; cat "$work/mq/stderr.txt"; exit 1; }
  entries+=("mq:0:host:$work/mq/records.txt:$work/mq/counts.txt")
fi

# Wine terminals: RcvExample with the network build, each its own prefix
# and wineserver inside its namespace, on its own X display.
wine_run() { # NS PREFIX DIR LOG PROGRAM ARGS...
  local ns="$1" prefix="$2" dir="$3" log="$4"
  shift 4
  prefixes+=("$ns|$prefix")
  # A session of its own: Ctrl+C (SIGINT to its process group) ends it with
  # its statistics, as at a console.
  setsid ip netns exec "$ns" env WINEPREFIX="$prefix" VXL_WINE_TEMPLATES="$VXL_WINE_TEMPLATES" VXL_WINE_XVFB=1 \
    bash -c 'scripts/wine-prefix.sh "$WINEPREFIX" && WINEDEBUG=-all wineserver -p10 && cd "$0" && exec "$1"/scripts/wine-run.sh "${@:2}"' \
    "$dir" "$root" "$@" > "$log" 2>&1 &
  pids+=($!)
  wine_groups+=($!)
}
wine_groups=()
for i in $(seq 1 "$wine"); do
  name="w$i"; host=$((199 + i)); rate="$(rate_of $index)"; index=$((index + 1))
  join "$name" "$host"
  drop_rule "$tag$name" "$rate"
  dir="$work/$name"; prefix="$root/build/win32/wine/lan-$tag-$name"
  mkdir -p "$dir"
  cp "$bin/RcvExample.exe" "$dir/"
  cp "$bin/net/VxlRcv.dll" "$dir/VxlRcv.dll"
  rm -rf "$prefix"
  VXL_WINE_TEMPLATES="$VXL_WINE_TEMPLATES" scripts/wine-prefix.sh "$prefix" >/dev/null
  terminal_ini > "$prefix/drive_c/windows/vxlrcv6.ini"
  wine_run "$tag$name" "$prefix" "$dir" "$dir/out.json" RcvExample.exe --json --seconds 900
  entries+=("$name:$rate:wine:$dir/out.json")
done

# The quote terminal: RcvBoard with the network build, on its own display,
# closed through its stop file at the end (its dump is written then).
# The items it registers beside the ini's, in the ini's notation.
board_items=(2,1 3,1 12,2 13,2 21,2 31,2 22,2 32,2)
board_groups=()
if [ "$board" = 1 ]; then
  name=b1
  join "$name" 240
  dir="$work/$name"; prefix="$root/build/win32/wine/lan-$tag-$name"
  mkdir -p "$dir"
  cp "$bin/RcvBoard.exe" "$dir/"
  cp "$bin/net/VxlRcv.dll" "$dir/VxlRcv.dll"
  rm -rf "$prefix"
  VXL_WINE_TEMPLATES="$VXL_WINE_TEMPLATES" scripts/wine-prefix.sh "$prefix" >/dev/null
  terminal_ini > "$prefix/drive_c/windows/vxlrcv6.ini"
  wine_run "$tag$name" "$prefix" "$dir" "$dir/out.txt" RcvBoard.exe --no-box --seconds 900 \
    --records "Z:$dir/records.bin" --dump "Z:$dir/dump.txt" --days "Z:$dir/days" --stop-file "Z:$work/stop"
  # not among the Ctrl+C'd: it ends by its stop file
  unset 'wine_groups[${#wine_groups[@]}-1]'
  board_groups+=("${pids[-1]}")
  entries+=("$name:0:board:$dir/records.bin:$dir/dump.txt")
fi

# Every terminal listening before the relay starts (bounded: 120 s).
for i in $(seq 1 1200); do
  up=0
  for i2 in $(seq 1 "$wine"); do grep -q '"card":6' "$work/w$i2/out.json" 2>/dev/null && up=$((up + 1)); done
  [ "$up" = "$wine" ] && break
  sleep 0.1
done
[ "$up" = "$wine" ] || { echo "lan-room.sh: only $up of $wine Wine terminals came up"; tail -5 "$work"/w*/out.json; exit 1; }
if [ "$board" = 1 ]; then
  # Its records file is made once InitRcv has bound the port (bounded: 120 s).
  for _ in $(seq 1 1200); do [ -e "$work/b1/records.bin" ] && break; sleep 0.1; done
  [ -e "$work/b1/records.bin" ] || { echo "lan-room.sh: the quote terminal did not come up"; tail -5 "$work/b1/out.txt"; exit 1; }
fi
for i in $(seq 1 "$terminals"); do
  for _ in $(seq 1 300); do grep -q 'listening' "$work/t$i/stderr.txt" 2>/dev/null && break; sleep 0.1; done
  grep -q 'listening' "$work/t$i/stderr.txt" || { echo "lan-room.sh: terminal t$i did not come up:"; cat "$work/t$i/stderr.txt"; exit 1; }
done

if [ "$rogue" = 1 ]; then
  join rogue 254
  ip -n "${tag}rogue" addr add "$net.1/32" dev eth0
  # It hears the relay, whose address it has taken too: a datagram from a
  # local address is let in.
  ip netns exec "${tag}rogue" sysctl -qw net.ipv4.conf.all.accept_local=1 net.ipv4.conf.eth0.accept_local=1 \
    net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.eth0.rp_filter=0
  ip netns exec "${tag}rogue" python3 tests/net/lan_rogue.py --relay "$net.1" --own "$net.254" \
    --broadcast "$net.255" --port "$port" --seconds $((seconds + 10)) > "$work/rogue.txt" 2>&1 &
  rogue_pid=$!
  pids+=($rogue_pid)
fi

# The relay: the demo's card section, the network section, its own prefix.
relay_dir="$work/relay"; relay_prefix="$root/build/win32/wine/lan-$tag-relay"
mkdir -p "$relay_dir"
cp "$bin/VxlRelay.exe" "$bin/vxlrcv.vxd" "$relay_dir/"
rm -rf "$relay_prefix"
VXL_WINE_WIN98=1 scripts/wine-prefix.sh "$relay_prefix" >/dev/null
{
  scripts/vxlrcv6-ini.sh --demo
  {
    printf '[网络版 NETWORK]\r\n端口PORT=%s\r\n广播地址BROADCAST=%s\r\n' "$port" "$net.255"
    if [ "$multicast" = 1 ]; then printf '组播地址GROUP=%s\r\n' "$group"; fi
    if [ -n "$key" ]; then printf '密钥KEY=%s\r\n' "$key"; fi
  } | iconv -f UTF-8 -t GBK
} > "$relay_prefix/drive_c/windows/vxlrcv6.ini"
runs=1; on_air="$seconds"
if [ "$restart" = 1 ]; then runs=2; on_air=$(( (seconds + 1) / 2 )); fi
for run in $(seq 1 "$runs"); do
  say "relay on air for $on_air s (run $run of $runs)"
  prefixes+=("${tag}relay|$relay_prefix")
  # bounded: its own --seconds, and Wine's start-up given two minutes
  timeout $((on_air + 120)) ip netns exec "${tag}relay" env WINEPREFIX="$relay_prefix" VXL_WINE_TEMPLATES="$VXL_WINE_TEMPLATES" \
    VXL_WINE_WIN98=1 VXL_WINE_XVFB=1 \
    bash -c 'WINEDEBUG=-all wineserver -p10 && cd "$0" && exec "$1"/scripts/wine-run.sh VxlRelay.exe --seconds "$2" --record relay.rec --records "direct$3.txt"' \
    "$relay_dir" "$root" "$on_air" "$run" > "$work/relay-$run.txt" 2>&1 || {
      echo "lan-room.sh: the relay failed:"; tr '\r' '\n' < "$work/relay-$run.txt" | tail -5; exit 1; }
  tr '\r' '\n' < "$work/relay-$run.txt" | grep -E '^relay|^relayed' >&2 || true
  # Off the air between the runs: the terminals keep listening.
  if [ "$run" -lt "$runs" ]; then sleep 2; fi
done

# Quiet for the terminals to take in what is on their sockets, then stop.
sleep 1
touch "$work/stop"
for g in "${wine_groups[@]}"; do kill -INT -- "-$g" 2>/dev/null || true; done
for g in "${wine_groups[@]}"; do
  for _ in $(seq 1 300); do kill -0 "$g" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$g" 2>/dev/null; then echo "lan-room.sh: a Wine terminal did not end at Ctrl+C" >&2; kill -KILL -- "-$g" 2>/dev/null || true; fi
done
for g in "${board_groups[@]}"; do
  # its stop file was made above: it closes within a second or two
  for _ in $(seq 1 300); do kill -0 "$g" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$g" 2>/dev/null; then echo "lan-room.sh: the quote terminal did not close at its stop file" >&2; kill -KILL -- "-$g" 2>/dev/null || true; fi
done
if [ "$rogue" = 1 ]; then wait "$rogue_pid" || true; cat "$work/rogue.txt" >&2; fi
if [ "$mqtt" = 1 ]; then
  wait "$bridge_pid" || true
  published="$(awk '/^mqtt: published/ {print $3}' "$work/mq/counts.txt")"
  # The subscriber has every message once the broker has passed them on (bounded: 30 s).
  for _ in $(seq 1 300); do [ "$(wc -l < "$work/mq/sub.txt")" -ge "${published:-0}" ] && break; sleep 0.1; done
  kill "$sub_pid" "$broker_pid" 2>/dev/null || true
fi
for p in "${pids[@]}"; do
  # bounded: each process ends by its own --seconds at the latest
  wait "$p" 2>/dev/null || true
done
pids=()

# The reference: exactly the datagrams the relay recorded, through the
# library, in a namespace of its own (loopback only).
ip netns add "${tag}ref"; namespaces+=("${tag}ref")
ip -n "${tag}ref" link set lo up
mkdir -p "$work/ref"
(multicast=0; terminal_ini) > "$work/ref/vxlrcv6.ini" # loopback only: no group to join
if [ "$direct" = 1 ]; then
  cat "$relay_dir"/direct*.txt > "$work/ref/records.txt"
else
  ip netns exec "${tag}ref" env VXL_WINDOWS_DIR="$work/ref" ASAN_OPTIONS=detect_leaks=0 \
    "$term" --replay "$relay_dir/relay.rec" --records "$work/ref/records.txt" > "$work/ref/counts.txt"
fi
board_reference=()
if [ "$board" = 1 ]; then
  # The same datagrams with the quote terminal's registrations as well.
  registrations=()
  for item in "${board_items[@]}"; do registrations+=(--register "$item"); done
  ip netns exec "${tag}ref" env VXL_WINDOWS_DIR="$work/ref" ASAN_OPTIONS=detect_leaks=0 \
    "$term" --replay "$relay_dir/relay.rec" --records "$work/ref/board-records.txt" "${registrations[@]}" \
    > "$work/ref/board-counts.txt"
  board_reference=(--board-reference "$work/ref/board-records.txt")
fi
expect=0,0,0
if [ "$rogue" = 1 ]; then
  read -r forged replayed foreign < <(awk '{for (i = 2; i < NF; i += 2) v[$i] = $(i + 1); print v["forged"], v["replayed"], v["foreign"]}' "$work/rogue.txt")
  expect="$forged,$replayed,$foreign"
fi
checks=()
[ "$rogue" = 1 ] || checks+=(--no-rogue)
[ "$restart" = 1 ] || checks+=(--no-restart)
[ "$direct" = 1 ] && checks+=(--reference-name "the card PC's own receiver (the relay's records)")
if [ "$mqtt" = 1 ]; then
  python3 tests/net/mqtt_check.py "$work/mq/records.txt" "$work/mq/sub.txt" "${published:-0}" || exit 1
fi
python3 tests/net/lan_check.py --reference "$work/ref/records.txt" --expect "$expect" "${checks[@]}" \
  ${board_reference[@]+"${board_reference[@]}"} "${entries[@]}"
