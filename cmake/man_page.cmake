# vemo_write_man_pages(<directory> <vemo-plot>): writes the man pages,
# doc/vemo.1.in and doc/vemo-plot.1.in configured, as vemo.1 and
# vemo-plot.1 in <directory>, each naming the plot program by its absolute
# path (a relative one is taken from the current directory, as cmake
# --install takes a relative --prefix).  VEMO_VERSION and
# VEMO_RELEASE_DATE must be set.  Included when configuring, for the build
# tree's pages, and when installing, for the installed ones.
#
# The pages name the path in their examples, where a reader copies it:
# quoted for a POSIX shell, in single quotes, each single quote in it
# written '\'', so that it holds under a prefix with a blank or a quote;
# then as roff text, a backslash written \e, a hyphen \- (which renders as
# the ASCII hyphen a shell needs), each quote \(dq or \(aq (so that none
# ends a macro's argument or starts a control line).
function(vemo_write_man_pages directory program)
  cmake_path(ABSOLUTE_PATH program BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
             NORMALIZE OUTPUT_VARIABLE path)
  string(REPLACE "'" "'\\''" quoted "${path}")
  set(roff "'${quoted}'")
  string(REPLACE "\\" "\\e" roff "${roff}")
  string(REPLACE "-" "\\-" roff "${roff}")
  string(REPLACE "\"" "\\(dq" roff "${roff}")
  string(REPLACE "'" "\\(aq" roff "${roff}")
  set(VEMO_PLOT_SHELL_ROFF "${roff}")
  foreach(page IN ITEMS vemo.1 vemo-plot.1)
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../doc/${page}.in"
                   "${directory}/${page}" @ONLY)
  endforeach()
endfunction()
