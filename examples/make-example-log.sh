#!/bin/sh
# Writes the example's tosser log relative to today: a day of tosser activity yesterday,
# inside the example's reporting period; the day before, the compared window, with an
# area busier than yesterday, one quieter, one gone quiet since and a link gone silent;
# and lines from three days ago and from today, outside both. Text-mode file: CR LF line
# ends. Beside it, binkd.log: the mailer's log of the same days, as binkd writes it on
# Linux (LF line ends).
#   make-example-log.sh [FILE]
set -eu
out=${1:-tosser.log}
binkd=$(dirname "$out")/binkd.log
older=$(LC_ALL=C date -d '3 days ago' '+%d %b %y')
before=$(LC_ALL=C date -d '2 days ago' '+%d %b %y')
day=$(LC_ALL=C date -d 'yesterday' '+%d %b %y')
today=$(LC_ALL=C date '+%d %b %y')

sed 's/$/\r/' > "$out" <<LOG
$older  23:50:00 Tosser finished
$before  03:10:01 Tosser started
$before  03:10:02 [Inbound] 0000FD01.PKT (12288 bytes) from 2:5020/300.0
$before  03:10:03 SU.QUIET: toss - 6 (7168 bytes), sent - 6
$before  03:10:04 RU.LINUX: toss - 2 (3072 bytes), sent - 2
$before  03:10:05 Sent to 2:5020/77.0 - 8192
$before  22:40:01 Tosser started
$before  22:40:02 [Inbound] 0000FE01.PKT (20480 bytes) from 2:5020/52.0
$before  22:40:03 SU.GENERAL: toss - 40 (81920 bytes), dupes - 2, sent - 40
$day  02:15:10 Tosser started
$day  02:15:11 [Inbound] 0000AB01.PKT (34567 bytes) from 2:5020/52.0
$day  02:15:12 [Inbound] 0000ab02.pkt (8192 bytes) from 2:5020/77.0
$day  02:15:13 SU.GENERAL: toss - 12 (34567 bytes), dupes - 1, sent - 10
$day  02:15:13 RU.LINUX: toss - 5 (9120 bytes), sent - 5
$day  02:15:14 SU.HUMOR: toss - 7 (6400 bytes), sent - 14
$day  02:15:14 SU.FLAME: toss - 30 (51200 bytes), dupes - 3, sent - 30
$day  02:15:15 ru.os2.talk: dupes - 2
$day  02:15:15 total: sent - 59
$day  02:15:16 Sent to 2:5020/77.0 - 16384
$day  02:15:17 Sent to 2:5020/1200.0 - 4096
$day  09:30:00 [12] Scanning outbound
$day  09:30:01 [12] N5020.NEWS: sent - 3
$day  09:30:02 [12] Sent to 2:5020/52.0 - 2048
$day  14:02:44 [Inbound] 0000CD03.PKT (65536 bytes) from 2:5020/1200.0
$day  14:02:45 SU.GENERAL: toss - 20 (40960 bytes), dupes - 4, sent - 20
$day  14:02:45 XSU.UNDECLARED: toss - 2 (2048 bytes)
$day  14:02:46 SU.OLD: toss - 1 (512 bytes)
$day  14:02:47 Real message from 2:5020/77.0
$day  14:02:48 Real message from 2:5020/1200.0
$day  14:02:49 Real message from 2:5020/77.0
$day  14:02:50 [Inbound] 0000CD04.PKT (1024 bytes) from 2:5020/9999.0
$day  21:55:00 Tosser finished
$today  10:00:00 Tosser started
$today  10:00:01 SU.GENERAL: toss - 99 (99999 bytes)
LOG

b_before=$(LC_ALL=C date -d '2 days ago' '+%d %b')
b_day=$(LC_ALL=C date -d 'yesterday' '+%d %b')
b_today=$(LC_ALL=C date '+%d %b')
cat > "$binkd" <<LOG
+ $b_before 22:39:00 [1700] call to 2:5020/52@fidonet
+ $b_before 22:39:05 [1700] done (to 2:5020/52@fidonet, OK, S/R: 0/1 (0/20480 bytes))
+ $b_day 02:14:50 [1801] call to 2:5020/52@fidonet
+ $b_day 02:14:51 [1801] addr: 2:5020/52@fidonet
+ $b_day 02:14:58 [1801] rcvd: 0000ab01.pkt (34567, 11522.33 CPS, 2:5020/52@fidonet)
+ $b_day 02:14:59 [1801] done (to 2:5020/52@fidonet, OK, S/R: 0/1 (0/34567 bytes))
+ $b_day 02:15:02 [1802] incoming session with 192.0.2.77
+ $b_day 02:15:03 [1802] addr: 2:5020/77@fidonet
+ $b_day 02:15:05 [1802] rcvd: 0000ab02.pkt (8192, 4096.00 CPS, 2:5020/77@fidonet)
+ $b_day 02:15:20 [1802] sent: /var/spool/ftn/outbound/0000ef01.pkt (16384, 8192.00 CPS, 2:5020/77@fidonet)
+ $b_day 02:15:21 [1802] done (from 2:5020/77@fidonet, OK, S/R: 1/1 (16384/8192 bytes))
+ $b_day 03:00:00 [1803] call to 2:5020/1200@fidonet
? $b_day 03:00:21 [1803] connection to 2:5020/1200@fidonet failed: Connection timed out
+ $b_day 09:30:10 [1804] call to 2:5020/52@fidonet
+ $b_day 09:30:11 [1804] addr: 2:5020/52@fidonet
+ $b_day 09:30:12 [1804] sent: /var/spool/ftn/outbound/0000ef02.pkt (2048, 2048.00 CPS, 2:5020/52@fidonet)
+ $b_day 09:30:13 [1804] done (to 2:5020/52@fidonet, OK, S/R: 1/0 (2048/0 bytes))
+ $b_day 11:12:00 [1805] incoming session with 198.51.100.9
+ $b_day 11:12:01 [1805] addr: 2:5020/9999@fidonet
? $b_day 11:12:01 [1805] \`CRAM-MD5-5f2a9c': incorrect password
+ $b_day 11:12:01 [1805] done (from 2:5020/9999@fidonet, failed, S/R: 0/0 (0/0 bytes))
+ $b_day 14:02:30 [1806] incoming session with 192.0.2.12
+ $b_day 14:02:31 [1806] addr: 2:5020/1200@fidonet
+ $b_day 14:02:43 [1806] rcvd: 0000cd03.pkt (65536, 5461.33 CPS, 2:5020/1200@fidonet)
? $b_day 14:02:44 [1806] recv: connection closed by foreign host
+ $b_day 14:02:44 [1806] done (from 2:5020/1200@fidonet, failed, S/R: 0/1 (0/65536 bytes))
+ $b_day 14:02:50 [1807] call to 2:5020/1200@fidonet
+ $b_day 14:02:51 [1807] addr: 2:5020/1200@fidonet
+ $b_day 14:02:52 [1807] sent: /var/spool/ftn/outbound/0000ef03.pkt (4096, 4096.00 CPS, 2:5020/1200@fidonet)
+ $b_day 14:02:53 [1807] done (to 2:5020/1200@fidonet, OK, S/R: 1/0 (4096/0 bytes))
+ $b_today 10:00:00 [1900] call to 2:5020/52@fidonet
LOG
