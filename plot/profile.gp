# Draws a profile file as written by vemo: two columns, x and u.
#
#   gnuplot -c plot/profile.gp [input] [output]
#
# input defaults to "vemo.dat", output to the input's name with ".png" in
# place of ".dat" (so "vemo.png" beside it).  The picture is 960 x 840
# pixels: on top log10|u| against x, positive and negative values told
# apart, with log10 of the initial profile sin(x) for scale; below, u on a
# linear axis, in units of the power of ten of its largest magnitude.  The
# title names the input.  Input that is missing, empty or not two numeric
# columns on every line stops the script with a message and exit status 1
# before the output file is opened, so no picture is written or replaced.

input = (ARGC >= 1) ? ARG1 : "vemo.dat"
if (ARGC >= 2) {
  output = ARG2
} else {
  n = strlen(input)
  output = ((n > 4 && input[n-3:n] eq ".dat") ? input[1:n-4] : input) . ".png"
}

# A file that cannot be read, or is empty, is said so before gnuplot's own
# warnings would be: asked of the shell, with the name in single quotes
# (each ' in it written '\''), where there is a POSIX shell.
sh_quoted(s) = (strstrt(s, "'") == 0) ? s : \
  s[1:strstrt(s, "'") - 1] . "'\\''" . sh_quoted(s[strstrt(s, "'") + 1:])
if (strstrt(GPVAL_SYSNAME, "Windows") == 0 && \
    system("test -r '" . sh_quoted(input) . "' && test -s '" . sh_quoted(input) . \
           "' && echo readable") ne "readable") {
  print sprintf("profile.gp: %s: no such file, not readable, or empty", input)
  exit status 1
}

# Every line must hold exactly two numbers; comment lines are skipped.
rows = 0
bad = 0
stats input using (rows = rows + 1, \
                   bad = bad + ((valid(1) && valid(2) && !valid(3)) ? 0 : 1), \
                   0) nooutput
if (rows == 0) {
  print sprintf("profile.gp: %s: no data lines", input)
  exit status 1
}
if (bad > 0) {
  print sprintf("profile.gp: %s: %d of %d lines are not two numeric columns", \
                input, bad, rows)
  exit status 1
}

# The bottom panel's values in units of the power of ten of the largest
# magnitude, so that its ticks read as plain numbers.  (Before any range
# is set: stats leaves out values outside it.)
stats input using 2 nooutput
largest = (abs(STATS_min) > abs(STATS_max)) ? abs(STATS_min) : abs(STATS_max)
decade = (largest > 0) ? floor(log10(largest)) : 0
unit = 10.0 ** decade

set terminal pngcairo size 960,840 font "Sans,12" linewidth 1.5
set output output
set multiplot layout 2,1 title sprintf("vemo profile: %s", input) font "Sans,14"

positive = "#1f5fbf"
negative = "#d0342c"
magnitude(u) = (u == 0) ? NaN : log10(abs(u))

set grid
set xrange [0:1]
set xlabel "x"
set lmargin 11
set rmargin 3
set ytics 5
set ylabel "log_{10} |u|"
set title "magnitude: the sign mostly alternates from point to point as it grows"
set yrange [-4:48]
set key at graph 0.03, graph 0.52 left top Left reverse box opaque samplen 2 width -5 height 0.6
set label 1 "held point" at 0.985, 3 right
plot input using 1:(magnitude($2)) with lines lc "gray70" notitle, \
     "" using 1:($2 > 0 ? magnitude($2) : NaN) with points pt 7 ps 0.8 \
        lc rgb positive title "u > 0", \
     "" using 1:($2 < 0 ? magnitude($2) : NaN) with points pt 9 ps 0.9 \
        lc rgb negative title "u < 0", \
     (x > 0 ? log10(sin(x)) : NaN) with lines dt 2 lc "black" \
        title "initial profile, log_{10} sin(x)"

set title "value, on a linear axis"
set ylabel sprintf("u / 10^{%d}", decade)
set yrange [*:*]
set ytics auto
set key inside left top Left reverse box opaque samplen 2 width 1
unset label 1
set format y "%g"
plot input using 1:($2 / unit) with impulses lc "gray60" notitle, \
     "" using 1:($2 > 0 ? $2 / unit : NaN) with points pt 7 ps 0.6 \
        lc rgb positive title "u > 0", \
     "" using 1:($2 < 0 ? $2 / unit : NaN) with points pt 9 ps 0.7 \
        lc rgb negative title "u < 0"

unset multiplot
unset output
