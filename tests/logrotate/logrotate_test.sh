#!/usr/bin/env bash
# End-to-end test of log sets as Debian's logrotate leaves them: the tosser's log fed day
# by day and rotated after each day by real logrotate, with olddir, compress and
# delaycompress, and with copytruncate caught between its copy and its truncation. Each
# set gives the reports of the one log it came from, byte for byte.
#   tests/logrotate/logrotate_test.sh [BUILD-DIR]      (default build/release, holding kestrum)
# shellcheck disable=SC2154 # top and failed: set by checks.sh
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
[ -x "$build/kestrum" ] || { echo "no kestrum in $build: build it first"; exit 1; }
logrotate=$(command -v logrotate || echo /usr/sbin/logrotate)
if [ ! -x "$logrotate" ]; then
  echo "logrotate is missing; as root: apt-get install -y logrotate"
  exit 1
fi
export LC_ALL=C TZ=UTC
# shellcheck source=tests/checks.sh
. "$root/tests/checks.sh" logrotate

# day N: the tosser's lines of the day N days before today, at minute boundaries and
# between them, with areas and links that come and go.
day() {
  local date
  date=$(date -d "$1 days ago" '+%d %b %y')
  awk -v date="$date" -v seed="$1" 'BEGIN {
    srand(seed)
    for (minute = 0; minute < 24 * 60; minute += 1 + int(rand() * 40)) {
      stamp = sprintf("%s  %02d:%02d:%02d", date, minute / 60, minute % 60, rand() < 0.3 ? 0 : int(rand() * 60))
      area = "SU.AREA" int(rand() * 6)
      printf "%s %s: toss - %d (%d bytes), dupes - %d, sent - %d\n", stamp, area, 1 + int(rand() * 9),
        100 + int(rand() * 9000), int(rand() * 2), int(rand() * 5)
      if (rand() < 0.3) printf "%s [Inbound] 0000ABCD.PKT (%d bytes) from 2:5020/%d.0\n", stamp, 100 + int(rand() * 9000), int(rand() * 4)
      if (rand() < 0.2) printf "%s Sent to 2:5020/%d.0 - %d\n", stamp, int(rand() * 4), 100 + int(rand() * 9000)
      if (rand() < 0.1) printf "%s Real message from 2:5020/%d.0\n", stamp, int(rand() * 4)
    }
  }'
}
days=6

# kestrum over the log named, its reports in REPORT; the console in REPORT.out.
report() {
  cat > "$top/k.cfg" <<CFG
Tovark.Log $1
Squish.Cfg $top/squish.cfg
Period $((days + 1)),00:00 0,24:00
Out.File.Name $2 AIiEPLFTXCH
CFG
  "$build/kestrum" -c "$top/k.cfg" > "$2.out"
}
printf 'EchoArea SU.AREA1 a\nEchoArea SU.AREA2 b -0\n' > "$top/squish.cfg"
mkdir -p "$top/whole"
for n in $(seq "$days" -1 0); do day "$n"; done > "$top/whole/tosser.log"
report "$top/whole/tosser.log" "$top/whole.rep"
check "the whole log is counted" grep -q 'Writing output files... Done.' "$top/whole.rep.out"

# rotate CONFIG: one forced rotation of logrotate, with a state file of its own.
rotate() { "$logrotate" -f -s "$top/state" "$1"; }

# olddir: the live log in ftn/, its rotated files in ftn/old/, the older compressed.
mkdir -p "$top/ftn/old"
cat > "$top/olddir.conf" <<CONF
$top/ftn/tosser.log {
  rotate 10
  olddir old
  compress
  delaycompress
  missingok
}
CONF
chmod 644 "$top/olddir.conf"
rotated=1
for n in $(seq "$days" -1 0); do
  day "$n" >> "$top/ftn/tosser.log"
  [ "$n" -eq 0 ] || rotate "$top/olddir.conf" || rotated=0
done
check "logrotate rotated into the old folder, compressing all but the newest" \
  test "$rotated/$(find "$top/ftn/old" -name 'tosser.log.*.gz' | wc -l)/$(ls "$top/ftn/old/tosser.log.1")" = "1/$((days - 1))/$top/ftn/old/tosser.log.1"
report "$top/ftn/**/tosser.log*" "$top/olddir.rep"
check "ftn/**/tosser.log* reads the live log and the old folder's files as the one log" \
  cmp -s "$top/olddir.rep" "$top/whole.rep"
check "and the console says no more than for the one log" \
  cmp -s <(sed 's|Parsing [^ ]*\.\.\.|Parsing|' "$top/olddir.rep.out") <(sed 's|Parsing [^ ]*\.\.\.|Parsing|' "$top/whole.rep.out")
report "$top/ftn/o*/tosser.log*" "$top/old-only.rep"
check "a wildcard in a folder alone reads that folder's files" grep -q 'Writing output files... Done.' "$top/old-only.rep.out"
report "$top/ftn/olx*/tosser.log*" "$top/none.rep"
(cd "$top" && "$build/kestrum" -t -c k.cfg | iconv -f CP866 -t UTF-8 > "$top/none.check")
check "-t names the folder part that matched nothing" \
  grep -qF "Ошибка: ни одна папка не подходит под образец $top/ftn/olx*/ (из $top/ftn/olx*/tosser.log*)" "$top/none.check"

# copytruncate: rotated days, then one rotation caught between its copy and its
# truncation, the copy stopped inside a line.
mkdir -p "$top/ct"
cat > "$top/copytruncate.conf" <<CONF
$top/ct/tosser.log {
  rotate 10
  copytruncate
  compress
  delaycompress
}
CONF
chmod 644 "$top/copytruncate.conf"
rotated=1
for n in $(seq "$days" -1 1); do
  day "$n" >> "$top/ct/tosser.log"
  [ "$n" -eq 1 ] || rotate "$top/copytruncate.conf" || rotated=0
done
day 0 >> "$top/ct/tosser.log"
# What logrotate does before its copy: the older files move up, the newest compressed.
for n in $(seq 9 -1 2); do
  [ -e "$top/ct/tosser.log.$n.gz" ] && mv "$top/ct/tosser.log.$n.gz" "$top/ct/tosser.log.$((n + 1)).gz"
done
gzip -n "$top/ct/tosser.log.1" && mv "$top/ct/tosser.log.1.gz" "$top/ct/tosser.log.2.gz"
head -c $(($(wc -c < "$top/ct/tosser.log") * 2 / 3 + 7)) "$top/ct/tosser.log" > "$top/ct/tosser.log.1"
check "logrotate's copytruncate rotated the earlier days" test "$rotated" -eq 1
report "$top/ct/tosser.log*" "$top/copy.rep"
check "a copy caught before the truncation is read once: the reports of the one log" \
  cmp -s "$top/copy.rep" "$top/whole.rep"
check "and the console says which file is the copy" \
  grep -qF "$(printf 'Читается только %s: %s - копия его начала' "$top/ct/tosser.log" "$top/ct/tosser.log.1" | iconv -f UTF-8 -t CP866)" "$top/copy.rep.out"
# The copy done and the log not yet truncated: two files alike, one read.
cp "$top/ct/tosser.log" "$top/ct/tosser.log.1"
report "$top/ct/tosser.log*" "$top/copied.rep"
check "a whole copy before the truncation is read once" cmp -s "$top/copied.rep" "$top/whole.rep"
# Then logrotate truncates: a rotated set again, with the same reports and no word.
: > "$top/ct/tosser.log"
report "$top/ct/tosser.log*" "$top/truncated.rep"
check "once the log is truncated, the set gives the same reports" cmp -s "$top/truncated.rep" "$top/whole.rep"
check "and says nothing of copies" cmp -s <(sed 's|Parsing [^ ]*\.\.\.|Parsing|' "$top/truncated.rep.out") \
  <(sed 's|Parsing [^ ]*\.\.\.|Parsing|' "$top/whole.rep.out")

[ "$failed" -eq 0 ] || { ls -lR "$top"; cat "$top"/*.out; }
finish_checks
