#!/bin/sh
# What render and the other commands do with names and files they did not
# make: a picture never lands on a file the render reads, names are printed
# escaped, and a worker killed by a signal is named.
# Arguments: tintaro-host, the built module, the fixture modules' folder, a scratch folder.
set -u
host=$1
module=$2
fixtures=$3
out=$4
# shellcheck disable=SC1091 # the library is checked on its own
. "$(dirname "$0")/../../support/testlib.sh"
scratch "$out"
cd "$out" || exit 1

"$host" render --dump-scene >scene.json || fault "dump-scene"
echo '{}' >empty.json
"$host" preset from-json empty.json -o preset.png >/dev/null || fault "from-json"

# 1. -o onto an input: the scene, the same file through a link or another
#    name, a preset the scene reads, the module. Each is left as it was.
cp scene.json scene.png
expect_error 2 "output 'scene.png' is the scene file 'scene.png' this render reads; not written" \
  "$host" render scene.png --size 8x8 -o scene.png
cmp -s scene.json scene.png || fault "the scene file was written over"
ln -s scene.json link.png
expect_error 2 "output 'link.png' is the scene file 'scene.json'" "$host" render scene.json --size 8x8 -o link.png
ln scene.json hard_0001.png
expect_error 2 "output 'hard_0001.png' is the scene file 'scene.json'" \
  "$host" render scene.json --size 8x8 --frames 0-2 -o hard_%04d.png
[ ! -e hard_0000.png ] || fault "frames written before the refusal"
cmp -s scene.json link.png && cmp -s scene.json hard_0001.png || fault "a linked scene was written over"
echo '{"surfaces": [{"name": "a", "shader": {"preset": "preset.png"}}], "objects": [{"type": "sphere", "surface": "a"}]}' >uses_preset.json
cp preset.png preset_before
expect_error 2 "output 'preset.png' is the preset 'preset.png' this render reads" \
  "$host" render uses_preset.json --size 8x8 -o preset.png
cmp -s preset_before preset.png || fault "the preset was written over"
cp "$module" module.png
expect_error 2 "output 'module.png' is the module 'module.png'" \
  "$host" render --module module.png --size 8x8 -o module.png
cmp -s "$module" module.png || fault "the module was written over"
"$host" render scene.json --size 8x8 -o apart.png >/dev/null || fault "a render to a file of its own"

# 2. Names are printed with their control characters and stray bytes escaped.
odd=$(printf 'odd\033[7m\377.png')
"$host" render --size 8x8 -o "$odd" >said || fault "render to an odd name"
grep -q '^wrote odd\\x1b\[7m\\xff\.png$' said || fault "render printed the name raw: $(od -c said | head -2)"
"$host" preset from-json empty.json -o "$(printf 'odd\033.tnx')" >said || fault "from-json to an odd name"
grep -q '^wrote odd\\x1b\.tnx$' said || fault "from-json printed the name raw"
printf 'GIMP Gradient\nName: g\n1\n0 0.5 1 0 0 0 1 1 1 1 1 0 0 0 0\n' >plain.ggr
"$host" gradient import plain.ggr -o "$(printf 'odd\033.tnx')" --compare "$(printf 'odd\033.png')" >said ||
  fault "gradient import to odd names"
grep -q '^wrote odd\\x1b\.tnx$' said || fault "gradient import printed the preset's name raw"
grep -q '^wrote odd\\x1b\.png$' said || fault "gradient import printed the comparison's name raw"
"$host" gradient export "$(printf 'odd\033.tnx')" -o "$(printf 'odd\033.ggr')" >said || fault "gradient export to an odd name"
grep -q '^wrote odd\\x1b\.ggr$' said || fault "gradient export printed the name raw"
"$host" gradient import "$(printf 'odd\033.ggr')" >said || fault "gradient import from an odd name"
grep -q '^odd\\x1b\.ggr: ggr' said || fault "gradient import printed its file's name raw: $(head -1 said | od -c | head -2)"
"$host" "$(printf 'ren\033[2Jder\377')" >said 2>&1
grep -q "^tintaro-host: unknown command 'ren\\\\x1b\[2Jder\\\\xff'$" said || fault "unknown command printed raw: $(head -1 said | od -c | head -2)"
if LC_ALL=C grep -q "$(printf '\033')" said; then fault "an escape character reached the terminal"; fi
# A subcommand or engine named by the user is escaped as a command is.
for what in "preset:unknown subcommand" "job:unknown engine"; do
  command=${what%%:*}
  "$host" "$command" "$(printf 'x\033[2Jy')" >said 2>&1
  grep -q "^tintaro-host $command: ${what#*:} 'x\\\\x1b\[2Jy'" said ||
    fault "$command printed its unknown word raw: $(head -1 said | od -c | head -2)"
  if LC_ALL=C grep -q "$(printf '\033')" said; then fault "$command let an escape reach the terminal"; fi
done

# 3. A worker killed by a signal: exit 1, and a line naming its frames and the signal.
"$host" render --module "$fixtures/shader_kill_frame.p" --size 8x8 --frames 1-4 -j 2 -o k_%d.png >stdout 2>stderr
got=$?
[ "$got" -eq 1 ] || fault "a killed worker gave exit $got"
grep -q "^tintaro-host render: the worker rendering frames 3-4 was killed by SIGKILL (Killed)$" stderr ||
  fault "no line names the killed worker: $(cat stderr)"

checks_done "own inputs: every output kept apart, every name escaped"
