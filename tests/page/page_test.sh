#!/usr/bin/env bash
# Checks the web page of reports with the tools its readers have: the example's page and
# a page of hostile area tags pass tidy without a word; headless Chromium shows, for every
# report, as many table rows as the text report has, the dead areas as list items, and no
# script or image; the summary first, its alerts leading to rows of the reports, charts
# with a pair of bars per row as high as its figures; a screenshot of the example page's
# first screen, which shows the summary, is a PNG that is not blank. The
# screenshot is left in the build folder as example-page.png (docs/ keeps a copy).
#   tests/page/page_test.sh [BUILD_DIR]   (default build/release)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
kestrum=$build/kestrum
# shellcheck source=tests/checks.sh
. "$root/tests/checks.sh" page

# Headless Chromium on a page file, with a profile of its own that no run shares.
browse() {
  local profile
  profile=$(mktemp -d "$top/profile.XXXXXX")
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" "$@" 2>/dev/null
}

# The rows of each table of a text report, one count a line; the headers of the period
# and of the compared window, which the page writes as its heading, are left out.
text_rows() {
  iconv -f CP866 -t UTF-8 "$1" | awk '/╔/ { rows = 0; inside = 1; header = 0; next }
    /╚/ { if (!header) print rows; inside = 0; next }
    inside && /Отчётный период:|Период сравнения:/ { header = 1 }
    inside && /║/ { rows++ }'
}
# The same of the page as Chromium built it: a report with nothing in the period is one
# line there, where the text report has its heading and total rows; the summary's table
# of totals has no text twin.
page_rows() {
  grep -o '<table[^>]*>\|</table>\|<tr[ >]\|<p class="empty">' "$1" |
    awk '/<table/ { rows = 0; totals = /totals/ } /<tr/ { rows++ } /<\/table>/ && !totals { print rows }
         /class="empty"/ { print 2 }'
}

quiet_tidy() { tidy -q -e "$1" > "$1.tidy" 2>&1 && [ ! -s "$1.tidy" ]; }
same_rows() { [ -s "$1" ] && cmp -s "$1" "$2"; }
# As many <li> in the page as names in the bare list (an empty line, then a name a line).
items_as_names() {
  [ "$(sed -n '/<ul class="names">/,/<\/ul>/p' "$1" | grep -o '<li>' | wc -l)" -eq "$(tr -d '\r' < "$2" | grep -c .)" ]
}
no_script_or_image() { ! grep -qi '<script\|<img' "$1"; }
# Nothing to fetch: no other file named, no frame or object; a style for dark mode and paper.
self_contained() {
  ! grep -q '<link\|@import\|url(\|<iframe\|<object\|<embed' "$1" &&
    grep -q 'prefers-color-scheme: *dark' "$1" && grep -q '@media print' "$1"
}
shows() {  # shows FILE TEXT...: every text is in the file
  local file=$1 text
  shift
  for text in "$@"; do grep -qF -- "$text" "$file" || return 1; done
}

# check_page NAME DIR PAGE TEXT [LIST]: the page beside the text report of the same
# letters but d, and the bare list of dead areas when the page has one.
check_page() {
  local name=$1 dir=$2
  local page=$dir/$3 text=$dir/$4 list=${5:+$dir/$5}
  check "$name: tidy finds no error and no warning" quiet_tidy "$page"
  browse --dump-dom "file://$page" > "$dir/dom.html"
  check "$name: Chromium reads the page" shows "$dir/dom.html" '</html>'
  text_rows "$text" > "$dir/text.rows"
  page_rows "$dir/dom.html" > "$dir/page.rows"
  check "$name: every report has as many table rows as in the text report" same_rows "$dir/text.rows" "$dir/page.rows"
  if [ -n "$list" ]; then
    check "$name: the dead areas are as many list items as names in the list" items_as_names "$dir/dom.html" "$list"
  fi
  check "$name: the page holds no script and no image" no_script_or_image "$dir/dom.html"
  check "$name: the page fetches nothing and has its styles for dark mode and paper" self_contained "$page"
  check "$name: the summary comes before the first report" summary_first "$dir/dom.html"
  check "$name: each alert leads to a row of its report" alerts_lead_to_rows "$dir/dom.html"
  check "$name: each chart has one pair of bars per row of its table, as high as its figures" \
    charts_match_tables "$dir/dom.html"
}

# The summary's section, and the list of reports, before the first report.
summary_first() {
  awk '/<section class="summary"/ { s = NR } /<nav class="contents"/ { n = NR }
       /<table id=|<h2 id="r[0-9]/ && !f { f = NR } END { exit !(s && n && s < n && n < f) }' "$1"
}
# Every link of the alerts names the id of a row (<tr id=...>) in the page.
alerts_lead_to_rows() {
  local target
  for target in $(sed -n '/<ul class="alerts">/,/<\/ul>/p' "$1" | grep -o 'href="#[^"]*"' | sed 's/href="#\(.*\)"/\1/'); do
    grep -q "<tr id=\"$target\">\|<table id=\"$target\"" "$1" || { echo "no row $target"; return 1; }
  done
}
# Each chart: as many bar pairs as rows in the body of the table after it, and the
# imported bar of each row as high as the row's Imp figure (the table's first figure)
# times one height per message.
charts_match_tables() {
  tr -d '\n' < "$1" | sed 's/<svg/\n<svg/g; s/<\/tbody>/<\/tbody>\n/g' | awk '
    /^<svg id="[^"]*" class="chart"/ {
      pairs = 0; delete height
      line = $0
      while (match(line, /<g class="bar"><title>[^<]*<\/title><rect class="imp"[^>]*height="[0-9.]*"/)) {
        part = substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH)
        sub(/.*height="/, "", part); sub(/"$/, "", part); height[++pairs] = part
      }
      rows = 0; line = $0; sub(/.*<tbody>/, "", line)
      while (match(line, /<tr><th scope="row">[^<]*<\/th><td>[0-9]+/)) {
        part = substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH)
        sub(/.*<td>/, "", part); value[++rows] = part + 0
      }
      if (pairs != rows || rows == 0) { print "pairs " pairs " rows " rows; bad = 1 }
      per = 0
      for (i = 1; i <= rows; i++) if (value[i] > 0) {
        if (per == 0) per = height[i] / value[i]
        d = height[i] - per * value[i]; if (d > 0.02 || d < -0.02) { print "row " i; bad = 1 }
      } else if (height[i] + 0 != 0) { print "row " i " has a bar"; bad = 1 }
      charts++
    }
    END { exit bad || charts == 0 }'
}

# The example, with a text report of the page's letters beside it.
example=$top/example
mkdir -p "$example"
cp "$root/examples/Kestrum.Cfg" "$root/examples/Squish.cfg" "$example/"
"$root/examples/make-example-log.sh" "$example/tosser.log"
read -r page letters < <(awk 'tolower($1) == "out.html.name" { print $2, $3 }' "$example/Kestrum.Cfg")
check "the example names a page" [ -n "${page:-}" ]
printf 'Out.File.Name all.rep %s\r\n' "${letters//d/}" >> "$example/Kestrum.Cfg"
(cd "$example" && "$kestrum" > console.txt)
check "the example runs" [ "$?" -eq 0 ]
check_page example "$example" "$page" all.rep

# A page of tags as remote packets may bring them: markup, CP866 Cyrillic, control bytes,
# the longest tag a log line can hold.
hostile=$top/hostile
mkdir -p "$hostile"
day=$(LC_ALL=C date -d yesterday '+%d %b %y')
long=Ru.L$(printf 'l%.0s' $(seq 195))
printf 'Tovark.Log tosser.log\r\nSquish.Cfg squish.cfg\r\nPeriod 1,00:00 0,00:00\r\n' > "$hostile/k.cfg"
printf 'Out.File.Name all.rep AIiEPDLFTXCHRQS\r\nOut.File.Name dead.lst d\r\nOut.Html.Name all.html AIiEPDdLFTXCHRQS\r\n' >> "$hostile/k.cfg"
printf 'EchoArea <b>quiet</b>&"x'"'"' C:\\Q\r\n' > "$hostile/squish.cfg"
before=$(LC_ALL=C date -d '2 days ago' '+%d %b %y')
{
  printf '%s  05:00:00 Q.<b>&"'"'"'\001: toss - 1 (100 bytes)\r\n' "$before"
  printf '%s  01:00:00 SU.<script>alert(1)</script>: toss - 3 (3000 bytes), dupes - 1, sent - 2\r\n' "$day"
  printf '%s  01:00:01 <img/src=x/onerror=alert(1)>: toss - 2 (100 bytes)\r\n' "$day"
  printf '%s  01:00:02 \215\205\222.\222\205\221\222\360: toss - 1 (10 bytes)\r\n' "$day"
  printf '%s  01:00:03 CTL.\001\007\t\033\177.X: dupes - 4\r\n' "$day"
  printf '%s  01:00:04 %s: sent - 9\r\n' "$day" "$long"
  printf '%s  01:00:05 [Inbound] 0000ABCD.PKT (4096 bytes) from 2:5020/52.0<i>\r\n' "$day"
  printf '%s  01:00:06 Sent to 2:5020/77.0 - 2048\r\n' "$day"
} > "$hostile/tosser.log"
(cd "$hostile" && "$kestrum" -c k.cfg > console.txt)
check "the hostile run runs" [ "$?" -eq 0 ]
check_page hostile "$hostile" all.html all.rep dead.lst
dom=$hostile/dom.html
check "hostile: tags show as their characters" shows "$dom" '&lt;Script&gt;Alert(1)&lt;/Script&gt;' \
  '&lt;Img/Src=X/Onerror=Alert(1)&gt;' "&lt;B&gt;Quiet&lt;/B&gt;&amp;\"X'"
check "hostile: Cyrillic shows in UTF-8 and control bytes as U+FFFD" shows "$dom" 'НЕТ.ТЕСТЁ' 'Ctl.�����.X'
check "hostile: the longest tag shows whole" shows "$dom" "$long"
check "hostile: a quiet tag shows as text in its alert" shows "$dom" 'Эха Q.&lt;B&gt;&amp;"'"'"'� затихла</a>'


# A screenshot of the example page, against one of an empty page of the same size.
shot=$build/example-page.png
printf '<!DOCTYPE html><html lang="en"><title>blank</title></html>\n' > "$top/blank.html"
browse --hide-scrollbars --screenshot="$top/blank.png" --window-size=1000,1300 "file://$top/blank.html"
rm -f "$shot"
browse --hide-scrollbars --screenshot="$shot" --window-size=1000,1300 "file://$example/$page"
png_of_window() { file "$1" | grep -q 'PNG image data, 1000 x 1300'; }
# A blank page's screenshot compresses to almost nothing; one of tables and text does not.
not_blank() { [ -s "$2" ] && [ "$(wc -c < "$1")" -gt $((4 * $(wc -c < "$2"))) ]; }
check "the screenshot is a PNG of the window's size" png_of_window "$shot"
check "the screenshot is not blank" not_blank "$shot" "$top/blank.png"

finish_checks
