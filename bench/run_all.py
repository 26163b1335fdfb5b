#!/usr/bin/env python3
"""Runs every benchmark and prints one table of ratios.

  bench/run_all.py [--build DIR] [--baseline DIR] [--seconds N] [--quick]

The headless benchmarks run with QT_QPA_PLATFORM=offscreen; the real-window
ones (bench/xwindow/load.py) under Xvfb with the xcb platform, side by side
with --baseline (a build of an older commit) when one is given. Needs Xvfb
and xdotool for the real-window rows (they are left out, and say so,
without them).
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FRAME_MS = 1000.0 / 60.0


def machine():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = os.getloadavg()
    return f"{model}, {os.cpu_count()} cores, load {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}"


def gbench(binary, filt, extra=()):
    """Runs a Google Benchmark binary; its results by name."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    r = subprocess.run([binary, f"--benchmark_filter={filt}", "--benchmark_format=json", *extra],
                       env=env, capture_output=True, text=True)
    try:
        data = json.loads(r.stdout)
    except json.JSONDecodeError:
        return {}
    return {b["name"]: b for b in data.get("benchmarks", [])}


def ms_of(b):
    t = b["real_time"]
    return t * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--baseline", default=None)
    ap.add_argument("--seconds", default="15", help="measuring time of each real-window case")
    ap.add_argument("--quick", action="store_true", help="the real-window rows at 640x480 only")
    args = ap.parse_args()
    b = os.path.abspath(args.build)
    rows = []   # (figure, value, against)

    codec = gbench(f"{b}/bench/codec/codec_bench", ".")
    for name, r in codec.items():
        if "x_line_rate" in r:
            rows.append((f"decode {name}", f"{r['x_line_rate']:.0f} x", "line rate (3840 B/s)"))
    inp = gbench(f"{b}/bench/input/input_bench", ".")
    for name, r in inp.items():
        if "x_line_rate" in r:
            rows.append((f"line collector {name}", f"{r['x_line_rate']:.0f} x", "line rate"))
    wd = gbench(f"{b}/bench/windraw/windraw_bench", "FullRebuild|IncrementalPolyline")
    for name, r in wd.items():
        size = "3840x2160" if "3840/2160" in name else "1920x1080"
        rows.append((f"rebuild {size} {name}", f"{ms_of(r) / FRAME_MS:.3f} frames ({ms_of(r):.2f} ms)",
                     "16.7 ms frame"))
    tty = gbench(f"{b}/bench/tty/tty_bench", "LineLatency|LineRateCpu|IdleCpu|CaptureAtLineRate")
    ports = {"0": "", "1": ", through ser2net tcp:", "2": ", through ser2net rfc2217:"}
    for name, r in tty.items():
        m = re.search(r"LineLatency/\d+/(\d)", name)
        via = ports.get(m[1], "") if m else ""
        for key in ("p50_frames", "p99_frames", "max_frames"):
            if key in r:
                rows.append((f"latency to paint (headless{via}) {key[:-7]}", f"{r[key]:.3f} frames",
                             "16.7 ms frame"))
        for key in ("cpu_share_pct", "idle_cpu_pct", "vanished_cpu_pct"):
            if key in r:
                rows.append((f"headless {name} {key}", f"{r[key] / 100:.4f} of a core", "one core"))
        if "capture_cpu_pct" in r:
            rows.append(("capture at line rate", f"{r['capture_cpu_pct'] / 100:.5f} of a core",
                         "one core (budget 0.002)"))
    wait = gbench(f"{b}/bench/tty/tty_wait_bench", ".")
    for name, r in wait.items():
        if "wait_x_live" in r:
            what = "held by another program" if name.split("/")[1] == "1" else "link dangling"
            rows.append((f"waiting for a device ({what})",
                         f"{r['wait_x_live']:.2f} of the live idle share, {r['wait_wakes']:.1f} wake-ups/s",
                         "live idle (goal: at most 2)"))
    tools = gbench(f"{b}/bench/tools/tools_bench", ".")
    for name, r in tools.items():
        if "extra_ms" in r:
            rows.append(("tellurix-render 1920x1080 beyond tellurix --version",
                         f"{r['budget_ratio']:.2f} of the budget ({r['extra_ms']:.0f} ms)", "200 ms"))

    if shutil.which("Xvfb") and shutil.which("xdotool"):
        cmd = [sys.executable, os.path.join(HERE, "xwindow", "load.py"), "--build", f"new={b}",
               "--seconds", args.seconds]
        if args.baseline:
            cmd += ["--build", f"old={os.path.abspath(args.baseline)}"]
        if args.quick:
            cmd += ["--sizes", "640x480"]
        out = subprocess.run(cmd, capture_output=True, text=True).stdout
        res = {}
        lat = {}
        floor = {}
        for line in out.splitlines():
            m = re.match(r"(load|lamps|idle) (\S+) (\S+) (\S+) cpu=([\d.]+) wakeups=([\d.]+)", line)
            if m:
                res[(m[1], m[2], m[3], m[4])] = (float(m[5]), float(m[6]))
            m = re.match(r"(latency-idle|latency-load|resize|drag) (\S+) (\S+) (\S+) n=\d+ p50_ms=([\d.na]+) "
                         r"p99_ms=([\d.na]+) max_ms=([\d.na]+) lost=(\d+)", line)
            if m:
                lat[(m[1], m[2], m[3], m[4])] = (float(m[5]), float(m[6]), float(m[7]), int(m[8]))
            m = re.match(r"floor (\S+) (\S+) cpu=([\d.]+) wakeups=([\d.]+)", line)
            if m:
                floor[(m[1], m[2])] = (float(m[3]), float(m[4]))
            m = re.match(r"start (\S+) (\S+) (\S+) map_ms=([\d.]+) drawn_ms=([\d.]+) rss_kb=(\d+)", line)
            if m:
                res[("start", m[2], m[3])] = (float(m[4]), float(m[5]), int(m[6]))
        for (case, size, panel, name), (cpu, wk) in sorted((k, v) for k, v in res.items() if len(k) == 4):
            if name != "new":
                continue
            old = res.get((case, size, panel, "old"))
            if case in ("load", "lamps"):
                vs = f"; {cpu / old[0]:.2f} x the baseline's {old[0]:.4f}" if old else ""
                least = floor.get((size, "tick+read+put"))
                if case == "load" and least:
                    vs += f"; {cpu / least[0]:.2f} x the floor with the port read and a put"
                what = "line rate" if case == "load" else "line rate, every lamp flashing"
                rows.append((f"X window, {what}, {size}, panel {panel}", f"{cpu:.4f} of a core{vs}",
                             "one core; baseline"))
                if case == "lamps" and panel == "shown" and (case, size, "hidden", name) in res:
                    hidden = res[(case, size, "hidden", name)][0]
                    rows.append((f"X window, the panel's cost, every lamp flashing, {size}",
                                 f"{cpu - hidden:+.4f} of a core", "panel hidden, same load"))
            else:
                rows.append((f"X window, idle, {size}, panel {panel}", f"{wk:.2f} wake-ups a second",
                             "2 a second"))
        for (kind, size, panel, name), (p50, p99, worst, lost) in sorted(lat.items()):
            if name != "new":
                continue
            old = lat.get((kind, size, panel, "old"))
            vs = f"; baseline p99 {old[1] / FRAME_MS:.2f}" if old else ""
            what = {"latency-idle": "latency pty to pixels, idle", "latency-load": "latency pty to pixels, line busy",
                    "resize": "resize to picture drawn",
                    "drag": "end of a drag to picture drawn"}[kind]
            rows.append((f"X window, {what}, {size}, panel {panel}",
                         f"p50 {p50 / FRAME_MS:.2f} p99 {p99 / FRAME_MS:.2f} max {worst / FRAME_MS:.2f} frames"
                         f"{f', {lost} lost' if lost else ''}{vs}", "16.7 ms frame"))
        floor_what = {"bare": "no toolkit, only woken", "tick": "the blank Qt program, only woken",
                      "tick+update": "the blank Qt program, a widget update a wake-up",
                      "tick+read": "a Qt window reading the port a wake-up",
                      "tick+read+put": "a Qt window reading the port and putting a change a wake-up"}
        for (size, mode), (cpu, wk) in sorted(floor.items()):
            rows.append((f"X window floor, {floor_what.get(mode, mode)}, {size}",
                         f"{cpu:.4f} of a core at {wk:.0f} wake-ups a second", "one core"))
        blank = res.get(("start", "-", "blank"))
        for key, v in sorted(res.items()):
            if key[0] != "start" or key[2] == "blank" or blank is None:
                continue
            rows.append((f"start-up to map, panel {key[1]}, {key[2]}", f"{v[0] / blank[0]:.2f} x", "blank Qt program"))
            rows.append((f"start-up to first drawing, panel {key[1]}, {key[2]}", f"{v[1] / blank[1]:.2f} x",
                         "blank Qt program"))
            rows.append((f"resident memory at 800x600, panel {key[1]}, {key[2]}", f"{v[2] / blank[2]:.2f} x",
                         "blank Qt program"))
    else:
        rows.append(("real-window rows", "left out", "Xvfb and xdotool missing"))

    print(f"Machine: {machine()}")
    w = max(len(r[0]) for r in rows)
    v = max(len(r[1]) for r in rows)
    for r in rows:
        print(f"{r[0]:<{w}}  {r[1]:<{v}}  against {r[2]}")


if __name__ == "__main__":
    main()
