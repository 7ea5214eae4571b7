# vemo_write_man_page(<output> <plot script>): writes the man page,
# doc/vemo.1.in configured, to <output>, naming the plot script by its
# absolute path (a relative one is taken from the current directory, as
# cmake --install takes a relative --prefix).  VEMO_VERSION and
# VEMO_RELEASE_DATE must be set.  Included when configuring, for the build
# tree's page, and when installing, for the installed one.
#
# In the page the path is roff text: a backslash written \e, a hyphen \-
# (which renders as the ASCII hyphen a shell needs), each quote \(dq or
# \(aq (so that none ends a macro's argument or starts a control line).
# The example command quotes it for a POSIX shell, in single quotes, each
# single quote in it written '\''.
function(vemo_write_man_page output script)
  cmake_path(ABSOLUTE_PATH script BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
             NORMALIZE OUTPUT_VARIABLE VEMO_PLOT_SCRIPT)
  string(REPLACE "'" "'\\''" quoted "${VEMO_PLOT_SCRIPT}")
  set(quoted "'${quoted}'")
  foreach(form IN ITEMS VEMO_PLOT_SCRIPT quoted)
    string(REPLACE "\\" "\\e" roff "${${form}}")
    string(REPLACE "-" "\\-" roff "${roff}")
    string(REPLACE "\"" "\\(dq" roff "${roff}")
    string(REPLACE "'" "\\(aq" roff "${roff}")
    set(${form}_roff "${roff}")
  endforeach()
  set(VEMO_PLOT_SCRIPT_ROFF "${VEMO_PLOT_SCRIPT_roff}")
  set(VEMO_PLOT_SCRIPT_SHELL_ROFF "${quoted_roff}")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../doc/vemo.1.in" "${output}"
                 @ONLY)
endfunction()
