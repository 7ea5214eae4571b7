# shellcheck shell=bash
# `export` with a command substitution.
export VEMO_SOURCES=$(git ls-files 'src/*.cpp')
