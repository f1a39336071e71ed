#!/usr/bin/python3
"""Writes matplotlib's colour maps as 256-row tables, one CSV per map.

  colour_maps.py OUTDIR [NAME...]

Run with /usr/bin/python3 (the system one). Needs Debian's python3-matplotlib (not needed by the test suite, whose
viridis fixture was made with this script). Each row is "r,g,b" in 0..1,
the map's 256 entries in order.
"""
import os
import sys

MAPS = ["viridis", "magma", "inferno", "plasma", "cividis", "twilight", "turbo",
        "coolwarm", "RdBu", "PuOr", "BrBG", "PiYG"]


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        import matplotlib
        import numpy
    except ImportError:
        print("colour_maps.py: needs python3-matplotlib (apt-get install python3-matplotlib)",
              file=sys.stderr)
        return 1
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for name in argv[2:] or MAPS:
        cmap = matplotlib.colormaps[name]
        rows = cmap(numpy.linspace(0, 1, 256))
        with open(os.path.join(out, name + ".csv"), "w", encoding="ascii") as f:
            f.write(f"# {name}: matplotlib {matplotlib.__version__}, 256 entries, r,g,b in 0..1\n")
            for r, g, b, _ in rows:
                f.write(f"{r:.8f},{g:.8f},{b:.8f}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
