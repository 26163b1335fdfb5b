#!/usr/bin/env python3
"""Checks that the platform's areas use each other only as the table allows.

Usage: scripts/check-layers.py BUILD_DIR [--groups] [--source DIR]

Two checks, each naming what breaks the rule:
  includes  every #include "platform/..." of the program's own code (the
            platform's areas and the modules above them) against the table;
  symbols   every symbol an object of one area takes from an object of
            another (nm of the build's objects) against the same table.
Tests, benchmarks and fuzz targets may include any header: a private one
says so by its path. --groups also prints the largest group of the
platform's translation units that all reach each other through their
symbols (a knot the table would not allow).

--source names the source tree (the checkout this script is in unless
told; tests/layers gives it a small tree of planted faults).

The table is the one in docs/architecture.md; keep the two the same.
"""

import argparse
import collections
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The areas under platform/ and what each may use. The program's modules
# above the platform ("program") see only its face: the headers on top.
MAY_USE = {
    "base": set(),
    "kernel": {"base"},
    "draw": {"base"},
    "x11": {"base"},
    "window": {"draw", "x11", "kernel", "base"},
    "capture": {"base"},
    "serial": {"capture", "kernel", "base", "window"},
    "shell": {"base", "kernel", "draw", "x11", "window", "capture", "serial"},
    "testing": {"base", "kernel", "draw", "x11", "window", "capture", "serial", "shell"},
    "program": set(),
}

# Edges the table allows only in part: from one area, only these files
# may reach the other, or only these of its symbols.
ONLY_FILES = {
    ("window", "x11"): {"platform/window/present.cpp"},
}
ONLY_SYMBOLS = {
    ("serial", "window"): {"PostMessage"},
}

# The headers on top of platform/ (the face the program includes), by the
# area whose code is behind each. "face" headers hold only types and
# inline helpers that every area may include.
FACE_OWNER = {
    "types.h": "face",
    "resource_types.h": "face",
    "escaped.h": "face",
    "windows.h": "window",
    "messages.h": "window",
    "menus.h": "window",
    "dialogs.h": "window",
    "paint.h": "window",
    "gdi.h": "draw",
    "kernel.h": "kernel",
    "comm.h": "serial",
    "port_override.h": "serial",
    "capture.h": "capture",
    "capture_format.h": "capture",
    "entry.h": "shell",
    "status_strip.h": "shell",
    "window_place.h": "shell",
    "picture.h": "shell",
    "icon_export.h": "shell",
    "desktop_entry.h": "shell",
    "platform.h": "shell",
}

# The program's own code outside platform/: it may include only the face.
PROGRAM_DIRS = ["cgiin", "cgiout", "input", "windraw", "tty", "tools", "resources"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"(platform/[^"]+)"')


def area_of_path(rel):
    """The area of a platform file (platform/<area>/...), "face" for a
    header on top, "program" for code above the platform, None otherwise."""
    parts = rel.split("/")
    if parts[0] == "platform":
        if len(parts) == 2:
            return FACE_OWNER.get(parts[1], "unknown-face")
        return parts[1]
    if parts[0] in PROGRAM_DIRS:
        return "program"
    return None


def allowed(src, dst, src_file):
    if dst in (src, "face"):
        return True
    if src == "program":
        return False
    if dst not in MAY_USE[src]:
        return False
    files = ONLY_FILES.get((src, dst))
    return files is None or src_file in files


def source_files():
    if os.path.isdir(os.path.join(ROOT, ".git")) or os.path.isfile(os.path.join(ROOT, ".git")):
        out = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], cwd=ROOT, check=True,
                             capture_output=True, text=True).stdout.split()
    else:
        out = [os.path.relpath(os.path.join(d, n), ROOT)
               for d, _, names in os.walk(ROOT) for n in names if n.endswith((".cpp", ".h"))]
    return sorted(f for f in out if area_of_path(f) is not None)


def check_includes():
    problems = []
    for rel in source_files():
        src = area_of_path(rel)
        with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                dst = area_of_path(target)
                on_top = len(target.split("/")) == 2   # a face header
                if src == "program":
                    ok = on_top
                else:
                    # An edge allowed for a few symbols allows only the
                    # other area's face, never its private headers.
                    ok = allowed(src, dst, rel) and (on_top or (src, dst) not in ONLY_SYMBOLS)
                if not ok:
                    problems.append(f"{rel}:{n}: {src} may not include {target} ({dst})")
    return problems


def objects(build, any_file=False):
    """Every object of the platform's libraries, by its source path (with
    any_file, also those of a platform that has no areas yet)."""
    found = {}
    top = os.path.join(build, "platform", "CMakeFiles")
    for lib in sorted(os.listdir(top)):
        base = os.path.join(top, lib)
        if not lib.endswith(".dir"):
            continue
        for dirpath, _, names in os.walk(base):
            for name in names:
                if name.endswith(".cpp.o"):
                    rel = "platform/" + os.path.relpath(os.path.join(dirpath, name), base)[: -len(".o")]
                    # An object whose source is gone is left over from an
                    # older tree.
                    known = any_file or area_of_path(rel) not in (None, "unknown-face")
                    if known and os.path.exists(os.path.join(ROOT, rel)):
                        found[rel] = os.path.join(dirpath, name)
    return found


def symbols(path):
    """(defined, undefined) mangled names of one object; weak and inline
    definitions do not count as the object's own."""
    out = subprocess.run(["nm", path], check=True, capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "U":
            undefined.add(parts[1])
        elif len(parts) == 3 and parts[1] in "TDBRG":
            defined.add(parts[2])
    return defined, undefined


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True,
                         capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out))


def link_graph(build, any_file=False):
    objs = objects(build, any_file)
    owner, wants = {}, {}
    for src, path in objs.items():
        defined, undefined = symbols(path)
        for s in defined:
            owner[s] = src
        wants[src] = undefined
    edges = collections.defaultdict(dict)   # src -> dst -> [symbols]
    for src, undefined in wants.items():
        for s in undefined:
            dst = owner.get(s)
            if dst is not None and dst != src:
                edges[src].setdefault(dst, []).append(s)
    return objs, edges


def check_symbols(build):
    objs, edges = link_graph(build)
    if not objs:
        return [f"no platform objects under {build}: build it first"]
    problems = []
    names = demangle(sorted({s for d in edges.values() for l in d.values() for s in l}))
    for src in sorted(edges):
        a = area_of_path(src)
        for dst, syms in sorted(edges[src].items()):
            b = area_of_path(dst)
            only = ONLY_SYMBOLS.get((a, b))
            for s in sorted(syms):
                plain = names[s].split("(")[0]
                if allowed(a, b, src) and (only is None or plain in only):
                    continue
                problems.append(f"{src}: {a} may not call {names[s]} ({dst}, {b})")
    return problems


def largest_group(build):
    """The largest strongly connected group of translation units (Tarjan)."""
    _, edges = link_graph(build, any_file=True)
    graph = {s: set(d) for s, d in edges.items()}
    index, low, stack, on, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        # Iterative, so that a long chain does not hit the recursion limit.
        work = [(v, iter(sorted(graph.get(v, ()))))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        while work:
            node, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(graph.get(w, ())))))
                    advanced = True
                    break
                if w in on:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    group.append(w)
                    if w == node:
                        break
                groups.append(sorted(group))

    for v in sorted(set(graph) | {w for d in graph.values() for w in d}):
        if v not in index:
            visit(v)
    return max(groups, key=len) if groups else []


def main():
    global ROOT
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--groups", action="store_true")
    parser.add_argument("--source", default=ROOT)
    args = parser.parse_args()
    ROOT = os.path.abspath(args.source)
    build = os.path.abspath(args.build)
    if args.groups:
        group = largest_group(build)
        print(f"largest group of translation units that all reach each other: {len(group)}")
        for g in group:
            print("  " + g)
        return 0
    problems = check_includes() + check_symbols(build)
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} uses the table does not allow "
              "(docs/architecture.md)", file=sys.stderr)
        return 1
    print("check-layers: every include and every symbol between areas follows the table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
