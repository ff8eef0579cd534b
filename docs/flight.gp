# Plots an altlog report read from standard input:
#   altlog examples/flight.log | gnuplot -e "out='flight.png'" docs/flight.gp
if (!exists("out")) out = 'flight.png'
set terminal pngcairo size 900,450 font ",10" noenhanced
set output out
set title "Altitude over time"
set xlabel "time (hours)"
set ylabel "altitude"
set grid
set key off
set format x "%.2f"
plot '/dev/stdin' using 1:2 with lines linewidth 2 linecolor rgb "#1f6fb2"
