#!/usr/bin/env python3
"""Checks the seams between the rooms of the tree.

  check_seams.py includes ROOT          the include lines of every source file
  check_seams.py links NM OBJECT...     the module's objects need only floors below
                                        their own, and form no cycle

The module's floors, lowest first: core/ and base/ side by side (the
contract and settings model; the operating system, byte streams and the
fault shape); rules/ and the codec persist/format/; then render/ and
persist/ side by side (neither uses the other); panel/; module/.

Include rules (a room may include only what its row names):
  base/            base/ (and the standard library)
  rules/           core/, rules/
  persist/format/  the contract and the settings model, base/, persist/format/
  core/            core/
  render/          core/, base/, rules/, persist/format/, render/
  persist/         core/, base/, rules/, persist/ (with persist/format/)
  panel/           core/, base/, rules/, render/, persist/, panel/
  module/          core/, base/, rules/, render/, persist/, panel/, module/
  host/            the contract, the settings model, base/, rules/,
                   persist/format/, host/

Link rule: an object of a floor may need symbols only from objects of its
own room or of a floor below it (the ranks in FLOORS).
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

SHARED = ("core/host_abi.h", "core/panel_abi.h", "core/settings_model.h", "core/settings_table.h")

# What the host may link of the module's code besides its own rooms: the
# contract and settings model headers, base/, rules/ and the codec.
HOST_SHARED = SHARED + ("base/", "rules/", "persist/format/")

# (room prefix, allowed include prefixes or exact files); the first match wins.
RULES = [
    ("base/", ("base/",)),
    ("rules/", ("core/", "rules/")),
    ("persist/format/", SHARED + ("base/", "persist/format/")),
    ("core/", ("core/",)),
    ("render/", ("core/", "base/", "rules/", "persist/format/", "render/")),
    ("persist/", ("core/", "base/", "rules/", "persist/")),
    ("panel/", ("core/", "base/", "rules/", "render/", "persist/", "panel/")),
    ("module/", ("core/", "base/", "rules/", "render/", "persist/", "panel/", "module/")),
    ("host/", HOST_SHARED + ("host/",)),
]

# The module's floors by height; rooms of one height do not use each other.
FLOORS = {
    "core": 0,
    "base": 0,
    "rules": 1,
    "persist/format": 1,
    "render": 2,
    "persist": 2,
    "panel": 3,
    "module": 4,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = (".c", ".cpp", ".h")


def room_of(path):
    for prefix, allowed in RULES:
        if path.startswith(prefix):
            return prefix, allowed
    return None, None


def allowed_include(target, allowed):
    return any(target == a or (a.endswith("/") and target.startswith(a)) for a in allowed)


def check_includes(root):
    faults = []
    for prefix, _ in RULES:
        base = os.path.join(root, prefix)
        for folder, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                room, allowed = room_of(path)
                if room != prefix:
                    continue  # a deeper room's file, checked under its own rule
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if "/" not in target:
                            target = os.path.dirname(path) + "/" + target
                        if not allowed_include(target, allowed):
                            faults.append(f"{path}:{number}: {room} may not include \"{m.group(1)}\"")
    return faults


def symbols(nm, obj):
    out = subprocess.run([nm, "--format=posix", obj], capture_output=True, text=True, check=True)
    defined, undefined = set(), set()
    for line in out.stdout.splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v", "W", "V") and kind.isupper():
            defined.add(name)
    return defined, undefined


def find_cycle(graph):
    state, stack = {}, []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph[node]):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def floor_of(obj):
    """The floor of an object file, from the last room folder in its path
    (a build puts objects under their source folders)."""
    parts = obj.replace(os.sep, "/").split("/")[:-1]
    for i in range(len(parts) - 1, -1, -1):
        if parts[i] == "format" and i > 0 and parts[i - 1] == "persist":
            return "persist/format"
        if parts[i] in FLOORS:
            return parts[i]
    return None


def check_links(nm, objects):
    defined_by, needs = {}, {}
    for obj in objects:
        defined, undefined = symbols(nm, obj)
        for name in defined:
            defined_by[name] = obj
        needs[obj] = undefined
    faults = []
    graph = defaultdict(set)
    for obj, undefined in sorted(needs.items()):
        graph[obj]
        floor = floor_of(obj)
        upward = defaultdict(list)
        for name in sorted(undefined):
            owner = defined_by.get(name)
            if not owner or owner == obj:
                continue
            graph[obj].add(owner)
            above = floor_of(owner)
            if floor is None or above is None or above == floor:
                continue
            if FLOORS[above] >= FLOORS[floor]:
                upward[owner].append(name)
        for owner, names in sorted(upward.items()):
            faults.append(
                f"{floor}/{os.path.basename(obj)} needs {floor_of(owner)}/"
                f"{os.path.basename(owner)}, not below it: {', '.join(names[:3])}"
            )
    cycle = find_cycle(graph)
    if cycle:
        faults.append("link cycle: " + " -> ".join(os.path.basename(o) for o in cycle))
    return faults


def main(argv):
    if len(argv) >= 3 and argv[1] == "includes":
        faults = check_includes(argv[2])
    elif len(argv) >= 4 and argv[1] == "links":
        faults = check_links(argv[2], argv[3:])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    print(f"seams: {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
