#!/bin/sh
# The command line as a user meets it: both option forms, --version, a help
# text per subcommand, what a success prints, the system's reason in a
# failure, --stats per surface, warnings, --samples and --dump-scene.
# Arguments: tintaro-host, the source tree, a scratch folder.
set -u
host=$1
src=$2
out=$3
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"

# check DESCRIPTION COMMAND-STATUS: a fault when the status is not 0.
check() { [ "$2" -eq 0 ] || fault "$1"; }
# has FILE PATTERN: whether FILE has a line matching the basic regex PATTERN.
has() { grep -q -- "$2" "$1"; }

"$host" --version >"$out/version"
check "--version names the program and version" "$(has "$out/version" '^tintaro-host [0-9][0-9.]*'; echo $?)"

# Every subcommand has a help text of its own.
"$host" preset show --help >"$out/h_show"
check "preset show --help is its own" "$( (has "$out/h_show" 'usage: tintaro-host preset show FILE.tnx' && ! has "$out/h_show" from-json); echo $?)"
"$host" preset to-json --help >"$out/h_to"
check "preset to-json --help is its own" "$( (has "$out/h_to" 'usage: tintaro-host preset to-json' && ! has "$out/h_to" 'preset show'); echo $?)"
"$host" preset from-json -h >"$out/h_from"
check "preset from-json -h is its own" "$( (has "$out/h_from" 'usage: tintaro-host preset from-json' && ! has "$out/h_from" 'preset show'); echo $?)"
"$host" render --help >"$out/h_render"
check "render --help lists the options" "$( (has "$out/h_render" '--samples N' && has "$out/h_render" '-j, --jobs N' && has "$out/h_render" '--dump-scene'); echo $?)"

# info's synopsis reads the same in the command list and in its own help.
"$host" --help >"$out/h_main"
"$host" info --help >"$out/h_info"
synopsis=$(sed -n 's/^usage: tintaro-host \(info [^ ]*\).*/\1/p' "$out/h_info")
check "info synopsis '$synopsis' in both help texts" "$(grep -qF "  $synopsis  " "$out/h_main"; echo $?)"

# Both option forms, and every success says what it wrote.
"$host" render --size=32x24 --output="$out/eq.png" >"$out/said_eq"
"$host" render --size 32x24 --output "$out/sp.png" >"$out/said_sp"
check "--opt=value renders as --opt value" "$(cmp -s "$out/eq.png" "$out/sp.png"; echo $?)"
check "render says what it wrote" "$(has "$out/said_eq" "^wrote $out/eq.png\$"; echo $?)"
"$host" preset to-json "$src/examples/presets/sunset.tnx" -o "$out/p.json" >"$out/said_json"
check "to-json says what it wrote" "$(has "$out/said_json" "^wrote $out/p.json\$"; echo $?)"
"$host" preset from-json "$out/p.json" --output="$out/p.tnx" >"$out/said_tnx"
check "from-json says what it wrote" "$( (has "$out/said_tnx" "^wrote $out/p.tnx\$" && cmp -s "$out/p.tnx" "$src/examples/presets/sunset.tnx"); echo $?)"

# A failure gives the system's reason.
"$host" preset to-json "$src/examples/presets/sunset.tnx" -o "$out/no/such/dir.json" 2>"$out/err_json"
check "to-json failure gives the reason" "$(has "$out/err_json" "cannot write '$out/no/such/dir.json': No such file or directory"; echo $?)"
"$host" render --size 8x8 -o "$out/no/such/dir.png" 2>"$out/err_png"
check "render failure gives the reason" "$(has "$out/err_png" "cannot write '$out/no/such/dir.png'.*No such file or directory"; echo $?)"

# --stats: per surface, the channels in use and how many samples each changed.
"$host" render --size 64x48 --stats -o "$out/stats.png" >"$out/stats"
check "--stats lists the demo's surfaces" "$( (has "$out/stats" "^surface 'rings': [0-9]* shaded samples, channels in use: color, luminosity\$" \
  && has "$out/stats" "^surface 'glass': [0-9]* shaded samples, channels in use: transparency\$" \
  && has "$out/stats" '^  transparency  changed in [1-9][0-9]* samples$'); echo $?)"

# Values out of range and unread block bytes are warned about; the render goes on.
"$host" render "$src/tests/host/cli/fixtures/trailing_block.json" --size 16x16 -o "$out/warn.png" 2>"$out/warn" >/dev/null
check "range and block warnings" "$( (test -s "$out/warn.png" \
  && has "$out/warn" 'warning: .*trailing_block.json: surfaces\[1\].shader.settings.channels\[0\].mode: 99 is outside 0 to 12 (kept as given)$' \
  && has "$out/warn" "warning: surface 'ball', shader 1: the module read 884 of the block's 886 bytes\$"); echo $?)"

# --samples: anti-aliased pictures differ from one ray per pixel and repeat exactly.
"$host" render --size 48x36 --samples 3 -o "$out/aa1.png" >/dev/null
"$host" render --size 48x36 --samples 3 -o "$out/aa2.png" >/dev/null
"$host" render --size 48x36 --samples 1 -o "$out/aa0.png" >/dev/null
check "--samples repeats exactly" "$(cmp -s "$out/aa1.png" "$out/aa2.png"; echo $?)"
check "--samples changes the picture" "$(! cmp -s "$out/aa1.png" "$out/aa0.png"; echo $?)"

# --dump-scene prints the demo as a scene file that renders the same picture.
"$host" render --dump-scene >"$out/demo.json"
"$host" render "$out/demo.json" --size 64x48 -o "$out/dumped.png" >/dev/null
"$host" render --size 64x48 -o "$out/builtin.png" >/dev/null
check "--dump-scene renders as the built-in demo" "$(cmp -s "$out/dumped.png" "$out/builtin.png"; echo $?)"

checks_done "command line: all checks passed"
