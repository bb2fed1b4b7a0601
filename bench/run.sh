#!/usr/bin/env bash
# Measures kestrum on two synthetic tosser logs against two baselines on the same file:
# wc -l (the floor for reading lines) and baseline.awk (what an operator would script),
# and kestrum once more with the reports of days and hours (C and H) added.
# The day workload reports yesterday out of a four-day log; the month workload reports
# a whole 31-day log; the split workload is the month's log rotated weekly, as logrotate
# leaves it, against zcat of its compressed files and wc -l of everything. Prints, for each, the ratios and kestrum's peak resident memory,
# and a checksum of its report files (the same figures must give the same sum); then the
# same for a run that writes one web page of every report letter instead. Then the
# mailer's log: a month of binkd's lines of the same size, against the tosser's month.
# Last, a workload of two months times the reports that compare (R, Q and S) against a
# run whose period spans both windows.
#
#   bench/run.sh [SIZE_MB=1024] [AREAS=2000] [LINKS=200]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-1024}
areas=${2:-2000}
links=${3:-200}
today=$(date +%F)

command -v /usr/bin/time >/dev/null || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release --target kestrum make_tosser_log make_binkd_log >/dev/null

# Best wall time of three runs, and the peak resident set of the last, of a command.
measure() {
  local best="" seconds kib
  for _ in 1 2 3; do
    /usr/bin/time -o .time -f '%e %M' "$@" > .out 2>&1
    read -r seconds kib < .time
    if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then best=$seconds; fi
  done
  echo "$best $kib"
}

# One run of a command, for what only a first run does: its seconds and peak RSS in KiB.
measure_once() {
  local seconds kib
  /usr/bin/time -o .time -f '%e %M' "$@" > .out 2>&1
  read -r seconds kib < .time
  echo "$seconds $kib"
}

# One workload: its log (made once a day, the windows being relative to the run day),
# the three contenders on it, and the figures. The awk script takes the day's stamp
# text to keep, or nothing for the month, whose window holds every line.
run_workload() {
  local workload=$1 awk_day=$2 awk_target=$3 wc_target=$4
  local dir=$root/build/bench/$size-$areas-$links-$workload
  mkdir -p "$dir"
  cd "$dir"
  if [ "$(cat .made 2>/dev/null)" != "$today" ]; then
    echo "generating the $workload workload: a $size MiB log with $areas areas and $links links..."
    "$root/build/release/make_tosser_log" . "$size" "$areas" "$links" 1 "$today" "$workload"
    echo "$today" > .made
  fi
  cat tosser.log > /dev/null  # into the page cache: every contender reads from memory
  # The same reports with the days and the hours added, into files of their own.
  sed -e 's/areas.rep AIiEPDd/areas-ch.rep AIiEPDdCH/' -e 's/links.rep/links-ch.rep/' Kestrum.Cfg > KestrumCH.Cfg
  local t_wc t_kestrum m_kestrum t_ch m_ch t_awk lines
  read -r t_wc _ < <(measure wc -l tosser.log)
  read -r t_kestrum m_kestrum < <(measure "$root/build/release/kestrum" -c Kestrum.Cfg)
  read -r t_ch m_ch < <(measure "$root/build/release/kestrum" -c KestrumCH.Cfg)
  read -r t_awk _ < <(measure awk -v day="$awk_day" -f "$root/bench/baseline.awk" tosser.log)
  # The same run writing a web page of every letter in the place of the two files.
  sed '/^Out\.File\.Name /d' Kestrum.Cfg > Page.Cfg
  printf 'Out.Html.Name stats.html AIiEPDdLFTXCH\r\n' >> Page.Cfg
  local t_page m_page
  read -r t_page m_page < <(measure "$root/build/release/kestrum" -c Page.Cfg)
  lines=$(wc -l < tosser.log)
  last_kestrum=$t_kestrum
  awk -v wc="$t_wc" -v k="$t_kestrum" -v a="$t_awk" -v m="$m_kestrum" -v ch="$t_ch" -v mch="$m_ch" \
      -v lines="$lines" -v size="$size" \
      -v areas="$areas" -v links="$links" -v workload="$workload" -v at="$awk_target" -v wt="$wc_target" \
      -v sums="$(cat areas.rep links.rep | md5sum | cut -c1-12)" -v tp="$t_page" -v mp="$m_page" \
      -v page="$(wc -c < stats.html)" 'BEGIN {
    printf "%s workload: %d MiB, %d lines, %d areas, %d links (reports %s)\n", workload, size, lines, areas, links, sums
    printf "  wc -l      %7.2f s\n  kestrum    %7.2f s\n  awk        %7.2f s\n", wc, k, a
    printf "  kestrum with C and H %5.2f s (%+.1f%%), peak RSS %.1f MiB\n", ch, (k > 0 ? (ch / k - 1) * 100 : 0), mch / 1024
    printf "  kestrum / wc -l   %5.2f  (target: at most %s)\n", (wc > 0 ? k / wc : 0), wt
    printf "  awk / kestrum     %5.2f  (target: at least %s)\n", (k > 0 ? a / k : 0), at
    printf "  kestrum peak RSS  %5.1f MiB (target: under 16)\n", m / 1024
    printf "  kestrum, page     %5.2f s, peak RSS %5.1f MiB, page of %.1f MiB\n", tp, mp / 1024, page / 1048576
  }'
}

# The months workload: 64 days; the month's window with R, Q and S (compared with the 32
# days before it) against a run without them whose period spans both windows, so that
# both count every line once.
run_compare() {
  local dir=$root/build/bench/$size-$areas-$links-months
  mkdir -p "$dir"
  cd "$dir"
  if [ "$(cat .made 2>/dev/null)" != "$today" ]; then
    echo "generating the months workload: a $size MiB log with $areas areas and $links links..."
    "$root/build/release/make_tosser_log" . "$size" "$areas" "$links" 1 "$today" months
    echo "$today" > .made
  fi
  cat tosser.log > /dev/null
  sed 's/^Period .*/Period 63,00:00 0,24:00\r/' Kestrum.Cfg > Both.Cfg
  { cat Kestrum.Cfg; printf 'Out.File.Name changes.rep RQS\r\n'; } > Compare.Cfg
  local t_both m_both t_compare m_compare
  read -r t_both m_both < <(measure "$root/build/release/kestrum" -c Both.Cfg)
  read -r t_compare m_compare < <(measure "$root/build/release/kestrum" -c Compare.Cfg)
  awk -v both="$t_both" -v mb="$m_both" -v cmp="$t_compare" -v mc="$m_compare" -v size="$size" \
      -v lines="$(wc -l < tosser.log)" -v areas="$areas" -v links="$links" \
      -v sums="$(md5sum < changes.rep | cut -c1-12)" 'BEGIN {
    printf "months workload: %d MiB, %d lines, %d areas, %d links (changes %s)\n", size, lines, areas, links, sums
    printf "  both windows as one period  %5.2f s, peak RSS %.1f MiB\n", both, mb / 1024
    printf "  the month with R, Q and S   %5.2f s, peak RSS %.1f MiB\n", cmp, mc / 1024
    printf "  with R, Q and S / one period %5.2f  (target: at most 1.10)\n", (both > 0 ? cmp / both : 0)
  }'
}

run_workload day "$(LC_ALL=C date -d yesterday +'%d %b %y')" 10 1.5
run_workload month "" 30 2

# The month's log as logrotate leaves it after four weeks with weekly, rotate 4,
# compress and delaycompress: five files, the newest two plain, the older three gzip at
# gzip's default level. kestrum reads the set against the floor of reading it at all:
# zcat of the compressed files and wc -l of everything, in one shell run; its reports
# must be those of the one file (the same checksum as the month's).
run_split() {
  local dir=$root/build/bench/$size-$areas-$links-month
  cd "$dir"
  if [ "$(cat split/.made 2>/dev/null)" != "$today" ]; then
    echo "splitting the month's log as logrotate does..."
    rm -rf split
    mkdir split
    split -n l/5 -d -a 1 tosser.log split/part  # part0 the oldest week
    mv split/part4 split/tosser.log
    mv split/part3 split/tosser.log.1
    for k in 2 1 0; do
      gzip split/part$k
      mv split/part$k.gz "split/tosser.log.$((4 - k)).gz"
    done
    echo "$today" > split/.made
  fi
  cat split/* > /dev/null
  sed -e 's|^Tovark\.Log .*|Tovark.Log split/tosser.log*\r|' -e 's/areas.rep/areas-split.rep/' \
      -e 's/links.rep/links-split.rep/' Kestrum.Cfg > Split.Cfg
  local t_base t_set m_set t_one
  read -r t_base _ < <(measure sh -c 'zcat split/*.gz | wc -l; wc -l split/tosser.log split/tosser.log.1')
  read -r t_set m_set < <(measure "$root/build/release/kestrum" -c Split.Cfg)
  read -r t_one _ < <(measure "$root/build/release/kestrum" -c Kestrum.Cfg)
  awk -v b="$t_base" -v k="$t_set" -v one="$t_one" -v m="$m_set" \
      -v sizes="$(du -m split/* | awk '{ printf "%s%s MiB", sep, $1; sep = ", " }')" \
      -v sums="$(cat areas-split.rep links-split.rep | md5sum | cut -c1-12)" 'BEGIN {
    printf "split workload: the month in five files (%s; reports %s)\n", sizes, sums
    printf "  zcat + wc -l %7.2f s\n  kestrum    %7.2f s (the one file: %.2f s), peak RSS %.1f MiB\n", b, k, one, m / 1024
    printf "  kestrum / (zcat + wc -l) %5.2f  (target: under 1)\n", (b > 0 ? k / b : 0)
  }'
}
run_split

month_kestrum=$last_kestrum

# The mailer's log: a month of sessions with the links, every line inside the window,
# read by kestrum with reports B and b, against the tosser's month of the same size.
run_binkd() {
  local dir=$root/build/bench/$size-$links-binkd
  mkdir -p "$dir"
  cd "$dir"
  if [ "$(cat .made 2>/dev/null)" != "$today" ]; then
    echo "generating the mailer's workload: a $size MiB binkd log with $links links..."
    "$root/build/release/make_binkd_log" . "$size" "$links" 1 "$today"
    echo "$today" > .made
  fi
  cat binkd.log > /dev/null
  local t_wc t_kestrum m_kestrum
  read -r t_wc _ < <(measure wc -l binkd.log)
  read -r t_kestrum m_kestrum < <(measure "$root/build/release/kestrum" -c Kestrum.Cfg)
  awk -v wc="$t_wc" -v k="$t_kestrum" -v m="$m_kestrum" -v month="$month_kestrum" -v size="$size" \
      -v lines="$(wc -l < binkd.log)" -v sums="$(md5sum < sessions.rep | cut -c1-12)" 'BEGIN {
    printf "mailer workload: %d MiB, %d lines of binkd (reports %s)\n", size, lines, sums
    printf "  wc -l      %7.2f s\n  kestrum    %7.2f s, peak RSS %.1f MiB\n", wc, k, m / 1024
    printf "  kestrum, binkd / tosser month  %5.2f  (target: at most 1.5)\n", (month > 0 ? k / month : 0)
  }'
}
run_binkd

run_compare

# The history store: the months workload with History.Base, a first run (an empty store,
# every day written) and a second (the days kept already), against the run without it;
# then a year's log (365 days, the same areas and links) folded into a store of its own,
# the store's size, and the reports of the whole year from the store alone, which must be
# those of the one log read without it.
# The reports from the store alone: History.Cfg run in alone/ over an empty log (named
# $1) and the store of the folder, timed into t_alone and m_alone; same is yes when its
# report $3 is the folder's report $2, which the one log wrote without the store.
run_alone() {
  cp Squish.cfg alone/
  : > "alone/$1"
  sed 's|^History.Base .*|History.Base ../history.db\r|' History.Cfg > alone/History.Cfg
  read -r t_alone m_alone < <(cd alone && measure "$root/build/release/kestrum" -c History.Cfg)
  same=no
  cmp -s "$2" "alone/$3" && same=yes
}

run_history() {
  local dir=$root/build/bench/$size-$areas-$links-months
  cd "$dir"
  cat tosser.log > /dev/null
  { cat Kestrum.Cfg; printf 'History.Base history.db\r\n'; } > History.Cfg
  rm -f history.db
  local t_plain t_first m_first t_second m_second
  read -r t_plain _ < <(measure "$root/build/release/kestrum" -c Kestrum.Cfg)
  read -r t_first m_first < <(measure_once "$root/build/release/kestrum" -c History.Cfg)
  read -r t_second m_second < <(measure "$root/build/release/kestrum" -c History.Cfg)
  # A nightly run: the store as the run of the night before left it (the log up to this
  # day's first line), and the log grown by this day since.
  local cut t_night m_night
  cut=$(LC_ALL=C grep -b -m1 "^$(LC_ALL=C date -d "$today" '+%d %b %y') " tosser.log | cut -d: -f1)
  mkdir -p night
  cp Squish.cfg History.Cfg night/
  head -c "$cut" tosser.log > night/tosser.log
  (cd night && rm -f history.db && "$root/build/release/kestrum" -c History.Cfg > /dev/null && cp history.db before.db)
  tail -c +"$((cut + 1))" tosser.log >> night/tosser.log
  read -r t_night m_night < <(cd night && measure sh -c "cp before.db history.db && exec $root/build/release/kestrum -c History.Cfg")
  rm -f night/tosser.log
  local year=$root/build/bench/$size-$areas-$links-year
  mkdir -p "$year/alone"
  cd "$year"
  if [ "$(cat .made 2>/dev/null)" != "$today" ]; then
    echo "generating the year's workload: a $size MiB log of 365 days..."
    "$root/build/release/make_tosser_log" . "$size" "$areas" "$links" 1 "$today" year
    echo "$today" > .made
  fi
  cat tosser.log > /dev/null
  { grep -v '^Out.File.Name' Kestrum.Cfg; printf 'Out.File.Name year.rep AIiEPLFTXCHMY\r\n'; } > One.Cfg
  { cat One.Cfg; printf 'History.Base history.db\r\n'; } > History.Cfg
  rm -f history.db
  local t_year m_year t_alone m_alone
  read -r t_year m_year < <(measure_once "$root/build/release/kestrum" -c History.Cfg)
  "$root/build/release/kestrum" -c One.Cfg > /dev/null
  local same
  run_alone tosser.log year.rep year.rep
  awk -v plain="$t_plain" -v first="$t_first" -v mf="$m_first" -v second="$t_second" -v ms="$m_second" \
      -v night="$t_night" -v mn="$m_night" -v year="$t_year" -v my="$m_year" -v alone="$t_alone" -v ma="$m_alone" -v same="$same" \
      -v store="$(wc -c < history.db)" 'BEGIN {
    printf "history: months workload with History.Base\n"
    printf "  without          %5.2f s\n", plain
    printf "  first run        %5.2f s, peak RSS %.1f MiB  (%.2f times)\n", first, mf / 1024, (plain > 0 ? first / plain : 0)
    printf "  second run       %5.2f s, peak RSS %.1f MiB  (%.2f times; target: at most 1.25)\n", second, ms / 1024,
           (plain > 0 ? second / plain : 0)
    printf "  nightly run      %5.2f s, peak RSS %.1f MiB  (%.2f times; the log grown by a day)\n", night, mn / 1024,
           (plain > 0 ? night / plain : 0)
    printf "history: a year of days\n"
    printf "  folded in        %5.2f s, peak RSS %.1f MiB\n", year, my / 1024
    printf "  store            %5.1f MiB  (target: under 100)\n", store / 1048576
    printf "  year from store  %5.2f s, peak RSS %.1f MiB  (target: under 1 s; the one log'"'"'s reports: %s)\n", alone,
           ma / 1024, same
  }'
}
run_history

# The mailer's sessions in the history store: the mailer's month with History.Base, a first
# run (every session written) and a second (each found kept already), against the run
# without it; the store's size; and the month's B and b from the store alone, which must be
# those of the log read without it.
run_history_binkd() {
  local dir=$root/build/bench/$size-$links-binkd
  cd "$dir"
  cat binkd.log > /dev/null
  { cat Kestrum.Cfg; printf 'History.Base history.db\r\n'; } > History.Cfg
  rm -f history.db
  mkdir -p alone
  local t_plain t_first m_first t_second m_second t_alone m_alone
  read -r t_plain _ < <(measure "$root/build/release/kestrum" -c Kestrum.Cfg)
  cp sessions.rep plain.rep
  read -r t_first m_first < <(measure_once "$root/build/release/kestrum" -c History.Cfg)
  read -r t_second m_second < <(measure "$root/build/release/kestrum" -c History.Cfg)
  local same
  run_alone binkd.log plain.rep sessions.rep
  awk -v plain="$t_plain" -v first="$t_first" -v mf="$m_first" -v second="$t_second" -v ms="$m_second" \
      -v alone="$t_alone" -v ma="$m_alone" -v same="$same" -v store="$(wc -c < history.db)" \
      -v sessions="$(sqlite3 history.db 'SELECT count(*) FROM sessions')" 'BEGIN {
    printf "history: the binkd month with History.Base (%d sessions)\n", sessions
    printf "  without          %5.2f s\n", plain
    printf "  first run        %5.2f s, peak RSS %.1f MiB  (%.2f times)\n", first, mf / 1024, (plain > 0 ? first / plain : 0)
    printf "  second run       %5.2f s, peak RSS %.1f MiB  (%.2f times)\n", second, ms / 1024, (plain > 0 ? second / plain : 0)
    printf "  store            %5.1f MiB (%.0f bytes a session)\n", store / 1048576, (sessions > 0 ? store / sessions : 0)
    printf "  month from store %5.2f s, peak RSS %.1f MiB  (the log'"'"'s reports: %s)\n", alone, ma / 1024, same
  }'
}
run_history_binkd
