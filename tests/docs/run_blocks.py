#!/usr/bin/env python3
"""Runs the shell blocks of the README and docs/ that are marked runnable.

A fenced block is runnable when the line before its opening fence is
`<!-- run -->`. It runs with sh in a scratch copy of the repository's
examples/ and docs/, with `build/release/tintaro-host`, `HOST` and a leading
`tintaro-host` taken to be the host under test, and `build/release/tintaro.p`
its module. Every file the block says it writes (after -o, --output,
--render, --snapshot, --compare, --template, --script, `>` or a script's
`snapshot` step) must be there afterwards. When the prose right after the
block says "It prints", the next fenced block is the output, compared line
by line.

Usage: run_blocks.py SOURCE_DIR TINTARO_HOST SCRATCH_DIR"""
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

DOCUMENTS = ["README.md", "docs/*.md", "examples/README.md", "examples/presets/maps/README.md"]
WRITES = {"-o", "--output", "--render", "--snapshot", "--compare", "--template", "--script"}


def blocks(text):
    """(line number, body, printed or None) of each runnable block."""
    lines = text.split("\n")
    found = []
    for i, line in enumerate(lines):
        if line.strip() != "<!-- run -->" or i + 1 >= len(lines) or not lines[i + 1].startswith("```"):
            continue
        end = next(j for j in range(i + 2, len(lines)) if lines[j].startswith("```"))
        body = "\n".join(lines[i + 2:end])
        printed = None
        after = end + 1
        while after < len(lines) and not lines[after].strip():
            after += 1
        if after < len(lines) and lines[after].strip() == "It prints":
            start = next(j for j in range(after + 1, len(lines)) if lines[j].startswith("```"))
            stop = next(j for j in range(start + 1, len(lines)) if lines[j].startswith("```"))
            printed = lines[start + 1:stop]
        found.append((i + 2, body, printed))
    return found


def outputs(body):
    """The files a block says it writes."""
    names = []
    for line in body.split("\n"):
        line = line.split(" #")[0]
        if line.startswith("snapshot "):
            names.append(line.split(None, 1)[1].strip())
            continue
        try:
            words = shlex.split(line)
        except ValueError:
            continue
        for k, word in enumerate(words[:-1]):
            if word in WRITES or word == ">":
                names.append(words[k + 1])
    return [n for n in names if not n.startswith("-") and n not in ("steps.txt",)]


def main():
    src, host, scratch = Path(sys.argv[1]), Path(sys.argv[2]).resolve(), Path(sys.argv[3])
    module = host.parent / "tintaro.p"
    faults = 0
    count = 0
    for pattern in DOCUMENTS:
        for doc in sorted(src.glob(pattern)):
            for number, body, printed in blocks(doc.read_text()):
                count += 1
                where = "%s:%d" % (doc.relative_to(src), number)
                folder = scratch / ("%s_%d" % (doc.relative_to(src).as_posix().replace("/", "_"), number))
                shutil.rmtree(folder, ignore_errors=True)
                folder.mkdir(parents=True)
                shutil.copytree(src / "examples", folder / "examples")
                shutil.copytree(src / "docs", folder / "docs")
                script = body.replace("build/release/tintaro.p", str(module))
                script = script.replace("build/release/tintaro-host", str(host))
                script = re.sub(r"(^|[;|&(]\s*)(HOST|tintaro-host)\b", lambda m: m.group(1) + str(host),
                                script, flags=re.M)
                run = subprocess.run(["sh", "-e", "-c", script], cwd=folder, capture_output=True,
                                     text=True, errors="replace", timeout=600)
                if run.returncode != 0:
                    print("%s: exit %d: %s" % (where, run.returncode, run.stderr.strip()[-400:]))
                    faults += 1
                    continue
                for name in outputs(body):
                    matches = glob.glob(str(folder / re.sub(r"%0?\d*d", "*", name)))
                    if not matches:
                        print("%s: says it writes %s, which is not there" % (where, name))
                        faults += 1
                if printed is not None:
                    got = [line for line in run.stdout.split("\n") if line]
                    want = [line for line in printed if line]
                    if got != want:
                        print("%s: prints %r, the document says %r" % (where, got, want))
                        faults += 1
    if count == 0:
        print("no block is marked runnable")
        faults += 1
    if faults:
        sys.exit(1)
    print("%d runnable blocks ran as documented" % count)


main()
