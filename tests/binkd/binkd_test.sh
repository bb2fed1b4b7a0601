#!/usr/bin/env bash
# End-to-end test of reports B and b with Debian's binkd: four binkd nodes on loopback
# ports chosen here (127.0.0.1 only) make sessions both ways with files of known sizes, a
# session with a wrong password, a call to a port where nothing listens, a session that
# presents an address busy in another one and a session cut by killing one side. Kestrum then reports node A's log exactly, and agrees with
# binkdlogstat wherever both count the same thing.
#   tests/binkd/binkd_test.sh [BUILD-DIR]      (default build/release, holding kestrum)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
[ -x "$build/kestrum" ] || { echo "no kestrum in $build: build it first"; exit 1; }
binkd=$(command -v binkd || echo /usr/sbin/binkd)
logstat=$(command -v binkdlogstat || echo /usr/sbin/binkdlogstat)
if [ ! -x "$binkd" ]; then
  echo "binkd is missing; as root: apt-get install -y binkd"
  exit 1
fi
export LC_ALL=C
# shellcheck source=tests/checks.sh
. "$root/tests/checks.sh" binkd

# Processes started here, each ended by its own pid when the suite ends.
pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  pids=()
}
# shellcheck disable=SC2154 # top: set by checks.sh
trap 'stop_all; rm -rf "$top"' EXIT

# free_port VAR: a port of 127.0.0.1 where nothing listens now, not one taken already.
taken=" "
free_port() {
  local port i
  for i in $(seq 200); do
    port=$((20000 + (RANDOM * 7 + i) % 40000))
    [[ $taken == *" $port "* ]] && continue
    if ! (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then
      taken+="$port "
      printf -v "$1" '%s' "$port"
      return 0
    fi
  done
  echo "no free port"
  exit 1
}
port_a='' port_b='' port_c='' port_d='' port_e=''
free_port port_a
free_port port_b
free_port port_c
free_port port_d
free_port port_e

# node NAME NODE-NUMBER PORT, then its node lines: a binkd node 2:5020/N in $top/NAME.
node() {
  local dir=$top/$1
  mkdir -p "$dir"/{in,tin,out}
  cat > "$dir/binkd.conf" <<EOF
domain fidonet $dir/out 2
address 2:5020/$2@fidonet
sysname "$1"
sysop "test"
location "loopback"
nodeinfo 115200,TCP,BINKP
bindaddr 127.0.0.1
iport $3
inbound $dir/in
temp-inbound $dir/tin
log $dir/binkd.log
loglevel 4
conlog 0
EOF
}
node a 1 "$port_a"
node b 2 "$port_b"
node d 4 "$port_d"
node e 2 "$port_e"  # presents B's address, with B's password
cat >> "$top/a/binkd.conf" <<EOF
node 2:5020/2@fidonet 127.0.0.1:$port_b secret
node 2:5020/3@fidonet 127.0.0.1:$port_c -
node 2:5020/4@fidonet 127.0.0.1:$port_d right
EOF
echo "node 2:5020/1@fidonet 127.0.0.1:$port_a secret" >> "$top/b/binkd.conf"
echo "node 2:5020/1@fidonet 127.0.0.1:$port_a wrong" >> "$top/d/binkd.conf"
echo "node 2:5020/1@fidonet 127.0.0.1:$port_a secret" >> "$top/e/binkd.conf"

# send FROM TO-NET-NODE-HEX FILE SIZE: queues a file of SIZE random bytes.
send() {
  head -c "$4" /dev/urandom > "$top/$1/$3"
  echo "$top/$1/$3" >> "$top/$1/out/$2.flo"
}
serve() {  # serve NAME: a binkd server of the node, in the background
  "$binkd" -s "$top/$1/binkd.conf" > /dev/null 2>&1 &
  pids+=($!)
}
poll() {  # poll NAME NODE: one call and its session, at most 60 seconds
  timeout 60 "$binkd" -p -P "$2" "$top/$1/binkd.conf" > /dev/null 2>&1
}
wait_for() {  # wait_for FILE PATTERN: up to 10 seconds until the file holds the pattern
  local i
  for i in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

serve b
serve a
wait_for "$top/a/binkd.log" "listen on" && wait_for "$top/b/binkd.log" "listen on" || echo "servers did not start"

# A calls B: 12345 bytes out, 5000 back.
send a 139c0002 out12345.bin 12345
send b 139c0001 back5000.bin 5000
poll a 2:5020/2
# B calls A: 7000 bytes to A.
send b 139c0001 in7000.bin 7000
poll b 2:5020/1
# D calls A with a wrong password; A calls 2:5020/3, where nothing listens.
poll d 2:5020/1
poll a 2:5020/3
rm -f "$top"/a/out/139c0003.*  # the poll stays after a failed call
# A calls B with a large file and is killed while sending it: no end to the session in
# A's log. The call's own process is the id of the session's lines.
send a 139c0002 big.bin 400000000
"$binkd" -p -P 2:5020/2 "$top/a/binkd.conf" > /dev/null 2>&1 &
caller=$!
pids+=("$caller")
wait_for "$top/a/binkd.log" "sending .*big.bin" || echo "the large file was not sent"
# While A is in session with 2:5020/2, E calls A presenting that address: A finds the
# address busy and drops the session, which ends "done (?, failed, ...)".
poll e 2:5020/1
wait_for "$top/a/binkd.log" "done (?, failed" || echo "A saw no session with a busy address"
session=$(grep 'call to 2:5020/2' "$top/a/binkd.log" | tail -1 | sed 's/.*\[\([0-9]*\)\].*/\1/')
kill -9 "$caller" 2>/dev/null
wait "$caller" 2>/dev/null
[ -n "$session" ] && [ "$session" != "$caller" ] && kill -9 "$session" 2>/dev/null
wait_for "$top/b/binkd.log" "done (from 2:5020/1@fidonet, failed" || echo "B saw no end of the cut session"
stop_all

log=$top/a/binkd.log
cat > "$top/kestrum.cfg" <<EOF
Binkd.Log $log
Squish.Cfg $top/empty.cfg
Period 1,00:00 0,24:00
Out.File.Name $top/report.txt Bb
EOF
: > "$top/empty.cfg"
(cd "$top" && "$build/kestrum" -c kestrum.cfg > console.txt)
status=$?
check "kestrum reads the mailer's log alone" test "$status" -eq 0
# The report with its column lines as | for the shell's sake.
report=$(iconv -f CP866 -t UTF-8 "$top/report.txt" | tr -d '\r' | sed 's/║/|/g')
row() { grep -F "|$1" <<< "$report" | head -1; }

# The figures of each link: the cell between its address and the speed.
figures() { row "$1" | cut -d'|' -f2-9 | tr -d ' '; }
check "A to B and B to A: one OK each way, one cut, one busy, 11.7 kb in, 12.1 kb out" \
  test "$(figures ' |2:5020/2.0')" = "|2:5020/2.0|1|1|1|1|11.7|12.1"
check "the wrong password: one failed incoming session, the link marked" \
  test "$(figures '!|2:5020/4.0')" = "!|2:5020/4.0|0|1|0|0|0.0|0.0"
check "the port where nothing listens: one failed call, the link marked" \
  test "$(figures '!|2:5020/3.0')" = "!|2:5020/3.0|0|0|0|1|0.0|0.0"
check "the total of three links" \
  test "$(figures ' |Всего по 3 линкам:')" = "|Всегопо3линкам:|1|2|1|2|11.7|12.1"

# Report b, without the times of the failures.
reasons=$(grep -F '|2:5020/' <<< "$report" | grep -E '\| *[0-9]+\|[0-9/]+ [0-9:]+ *\|$' | cut -d'|' -f2-4 | tr -d ' ')
expected_reasons="2:5020/2.0|SecureAKA2:5020/2@fidonetbusy,dropt|1
2:5020/2.0|сеансоборван|1
2:5020/3.0|Connectionrefused|1
2:5020/4.0|incorrectpassword|1"
check "b: a busy address, a cut session, a refused call and a wrong password" test "$reasons" = "$expected_reasons"
check "b: four failures in all" grep -qE '\|Всего неудачных: *\| *\| *4\|' <<< "$report"
# kestrum -t reads the log through the run's reader: the same six sessions and calls.
checked=$(cd "$top" && "$build/kestrum" -t -c kestrum.cfg | iconv -f CP866 -t UTF-8)
check "-t counts the sessions and calls that B counts" grep -q 'сеансов и звонков в периоде 6$' <<< "$checked"
today=$(date +%d/%m/%y)
check "b: the last failure's date is today's" grep -qF "|$today " <<< "$report"

# binkdlogstat counts the sessions that reached their end line with an address; it leaves
# out the calls that never connected, the sessions cut short and the session that ended
# without an address (the busy one), which b lists.
if [ -x "$logstat" ]; then
  perl "$logstat" < "$log" > "$top/logstat.txt"
  stat_row=$(grep '^2:5020/2 ' "$top/logstat.txt")
  read -r _ in_ok in_fail out_ok out_fail kb_sent kb_recv _ _ cps <<< "$stat_row"
  ours=$(row ' |2:5020/2.0' | tr -d ' ')
  IFS='|' read -r _ _ _ our_in_ok our_in_fail our_out_ok our_out_fail our_recv our_sent our_cps _ <<< "$ours"
  check "binkdlogstat: the same sessions that ended, in and out" \
    test "$in_ok/$in_fail/$out_ok/$out_fail" = "$our_in_ok/$((our_in_fail - 1))/$our_out_ok/$((our_out_fail - 1))"
  check "binkdlogstat: the same kilobytes" test "$kb_sent/$kb_recv" = "${our_sent%.*}/${our_recv%.*}"
  check "binkdlogstat: the same average speed" \
    awk -v a="$cps" -v b="$our_cps" 'BEGIN { d = a - b; exit !(d <= 0.5 && d >= -0.5) }'
  check "binkdlogstat: the call that never connected is not counted" \
    test "$(awk '$1 == "2:5020/3" { print $2 + $3 + $4 + $5 }' "$top/logstat.txt")" = 0
else
  echo "binkdlogstat is missing: its comparison is skipped"
fi

# shellcheck disable=SC2154 # failed: counted by checks.sh
[ "$failed" -eq 0 ] || { echo "$report"; cat "$log"; }
finish_checks
