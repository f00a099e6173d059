#!/usr/bin/env python3
"""The include graph between folders, drawn from the code's own includes.

Every quoted include of a source or header ("receiver/port/card_port.h")
is an arrow from the including file's folder to the included file's
folder. Two views, each with its layer order, bottom first:

  receiver  the rooms of receiver/ (receiver/core, receiver/port, ...)
  top       the top-level folders (include, platform, receiver, sim, ...)

An arrow runs back up when it points from a lower layer to a higher one;
a folder the order does not name is a fault too (a new room must be
given its place). Prints folders, arrows (with the count of includes),
arrows back up and cycles; with --check exits 1 when there is an arrow
back up, a cycle or an unplaced folder.

  scripts/include-graph.py [--view receiver|top|all] [--order A,B,...] [--check] [--root DIR]
"""
import argparse
import os
import re
import sys

# Bottom first: each layer may include only itself and the layers before it.
LAYERS = {
    "receiver": [
        "receiver/core",      # call conventions, the assembly switch
        "receiver/config",    # the card's settings and their reader
        "receiver/port",      # the card's port protocol, the guarded port layer
        "receiver/registry",  # registration tables and their index
        "receiver/tuner",     # channel table, tuner programming
        "receiver/card",      # card detection, decoder set-up, driver requests
        "receiver/packets",   # acquisition, decoding, record extraction
        "receiver/delivery",  # selection and hand-over
        "receiver/dll",     # entry point, export tables, InitRcv
        "receiver/net",       # the network build: the relay's datagrams as the packet source
    ],
    "top": [
        "include",   # the public header
        "platform",  # the seams shipped code calls
        "format",    # the capture file format and its reader
        "receiver",
        "sim",       # the virtual card, its broadcast, the simulated PC
        "setup",
        "capture",
        "relay",     # the relay VxlRelay.exe: the card's packets onto the LAN
        "examples",
        "tests",
    ],
}

SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SKIP = {"build", ".git", "kit", "docs", "scripts"}


def folder_of(path, view):
    parts = path.split("/")
    if view == "receiver":
        if parts[0] != "receiver" or len(parts) < 3:
            return None
        return "/".join(parts[:2])
    return parts[0] if len(parts) > 1 else None


def read_graph(root, view):
    files = set()
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        if rel == ".":
            dirnames[:] = [d for d in dirnames if d not in SKIP]
        for name in filenames:
            if SOURCE.search(name):
                files.add(os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/"))
    arrows = {}
    folders = set()
    for path in sorted(files):
        here = folder_of(path, view)
        if here is None:
            continue
        folders.add(here)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            # Includes name paths from the root; one beside the file counts as its own folder.
            if target not in files:
                local = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
                if local not in files:
                    continue
                target = local
            there = folder_of(target, view)
            if there is None or there == here:
                continue
            folders.add(there)
            arrows.setdefault((here, there), []).append(path)
    return folders, arrows


def cycles_of(folders, arrows):
    """Strongly connected components of more than one folder (Tarjan)."""
    succ = {f: sorted(t for (h, t) in arrows if h == f) for f in folders}
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in succ[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for f in sorted(folders):
        if f not in index:
            visit(f)
    return out


def report(root, view):
    order = LAYERS[view]
    rank = {f: i for i, f in enumerate(order)}
    folders, arrows = read_graph(root, view)
    unplaced = sorted(f for f in folders if f not in rank)
    back = sorted((h, t) for (h, t) in arrows if h in rank and t in rank and rank[t] > rank[h])
    cycles = cycles_of(folders, arrows)
    print(f"== {view}: {len(folders)} folders, {len(arrows)} arrows, "
          f"{len(back)} back up, {len(cycles)} cycles")
    print("layers (bottom first): " + " < ".join(f for f in order if f in folders))
    for (h, t), paths in sorted(arrows.items(), key=lambda a: (rank.get(a[0][0], 99), a[0])):
        mark = "  BACK UP" if (h, t) in back else ""
        print(f"  {h} -> {t} ({len(paths)}){mark}")
    for h, t in back:
        print(f"back up: {h} -> {t}: " + ", ".join(sorted(set(arrows[(h, t)]))))
    for c in cycles:
        print("cycle: " + " <-> ".join(c))
    for f in unplaced:
        print(f"unplaced folder (not in the layer order): {f}")
    return not back and not cycles and not unplaced


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--view", choices=["receiver", "top", "all"], default="all")
    parser.add_argument("--check", action="store_true", help="exit 1 on an arrow back up, a cycle or an unplaced folder")
    parser.add_argument("--order", help="the view's layer order instead of the declared one, comma-separated, bottom first")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    views = ["receiver", "top"] if args.view == "all" else [args.view]
    if args.order:
        if len(views) != 1:
            parser.error("--order needs one --view")
        LAYERS[views[0]] = args.order.split(",")
    ok = True
    for view in views:
        ok = report(os.path.abspath(args.root), view) and ok
    if args.check:
        print("ok: no arrow back up, no cycle" if ok else "FAILED: the folders do not read as layers")
        return 0 if ok else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
