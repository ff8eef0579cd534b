# SPDX-License-Identifier: GPL-3.0-or-later
# Plots altlog's csv output read from standard input:
#   altlog -f csv examples/flight.log | gnuplot -e "out='flight.png'" docs/flight.gp
# Every reported record is drawn as a point, so that a record far from the
# rest (a corrupt one that passed the range check) shows rather than hides.
# With -e "zoom='FROM:TO'" a second panel enlarges those hours as well, and
# with -e "flights='FILE'", FILE being the output of altlog -F -f csv, each
# flight is shaded from its start to its end.
if (!exists("out")) out = 'flight.png'
set terminal pngcairo size 900,(exists("zoom") ? 700 : 450) font ",10" noenhanced
set output out

# Standard input can be read once; keep it for both panels.
set datafile separator comma
set table $records
plot '/dev/stdin' skip 1 using 1:2 with table
unset table
# Shading behind the points, from each flight's start_hours to its end_hours.
if (exists("flights")) {
    stats flights skip 1 using 3 nooutput
    do for [i = 0:STATS_records - 1] {
        stats flights skip 1 every ::i::i using 3 name "START" nooutput
        stats flights skip 1 every ::i::i using 4 name "END" nooutput
        set object (i + 1) rectangle from first START_min, graph 0 to first END_min, graph 1 \
            behind fillcolor rgb "#f2c14e" fillstyle solid 0.35 noborder
    }
}
set datafile separator whitespace

set xlabel "time (hours)"
set ylabel "altitude"
set grid
set key off
if (exists("zoom")) set multiplot layout 2,1
set title exists("flights") ? "Altitude over time: every reported record, flights shaded" \
                            : "Altitude over time: every reported record"
plot $records using 1:2 with points pointtype 7 pointsize 0.5 linecolor rgb "#1f6fb2"
if (exists("zoom")) {
    set title sprintf("Enlarged: the hours %s", zoom)
    eval "set xrange [" . zoom . "]"
    set format x "%.2f"
    plot $records using 1:2 with points pointtype 7 pointsize 0.3 linecolor rgb "#1f6fb2"
    unset multiplot
}
