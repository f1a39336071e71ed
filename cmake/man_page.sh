#!/bin/sh
# Writes tintaro-host's manual page (roff, gzip -9n) from its own help texts,
# so that the page says what --help says.
# Arguments: the tintaro-host to ask, the output file (.1.gz).
set -eu
host=$1
out=$2

# The text on standard input as roff that keeps its lines: backslashes and
# hyphens escaped, and a line starting with a control character made plain.
verbatim() {
  printf '.nf\n'
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
  printf '.fi\n'
}

version=$("$host" --version | sed -n 's/^tintaro-host \([^ ]*\).*/\1/p')
{
  printf '.TH TINTARO\\-HOST 1 "" "tintaro-host %s" "User Commands"\n' "$version"
  printf '.SH NAME\n'
  printf 'tintaro-host \\- load, check, render with and edit the tintaro.p shader module\n'
  printf '.SH SYNOPSIS\n'
  printf '.B tintaro-host\n.I COMMAND\n.RI [ ARGS ]\n'
  printf '.br\n.B tintaro-host\n.B \\-\\-help\n|\n.B \\-\\-version\n'
  printf '.SH DESCRIPTION\n'
  printf 'A stand-in for the renderer that loads the tintaro.p surface shader module\n'
  printf 'through its plug-in contract. Without\n.BR \\-\\-module ,\n'
  printf 'the module is found relative to the program: ../lib/tintaro/tintaro.p from\n'
  printf 'the folder that holds it.\n'
  "$host" --help | verbatim
  printf '.SH COMMANDS\n'
  for command in info render preset panel validate gradient studio job; do
    printf '.SS %s\n' "$command"
    "$host" "$command" --help | verbatim
  done
  for subcommand in show to-json from-json; do
    printf '.SS preset %s\n' "$(printf %s "$subcommand" | sed 's/-/\\-/g')"
    "$host" preset "$subcommand" --help | verbatim
  done
  printf '.SH FILES\n'
  printf '.TP\n.I ../lib/tintaro/tintaro.p\n'
  printf 'the shader module, from the folder of the program\n'
  printf '.TP\n.I ../share/doc/tintaro/\n'
  printf 'from the folder of the program (/usr/share/doc/tintaro/ where the package\n'
  printf 'installed it): the README, the scene and preset guides, example scenes and\n'
  printf 'presets (examples/presets/, and the colour maps in examples/presets/maps/)\n'
  printf '.SH SEE ALSO\n'
  printf 'The README in ../share/doc/tintaro/README.md from the folder of the program.\n'
} >"$out.roff"
gzip -9nc "$out.roff" >"$out"
rm -f "$out.roff"
