#!/usr/bin/env python3
"""The program in a real X window under Xvfb, measured from /proc.

  load   the demo host keeps the line full (--fill) at the line rate; the
         program's processor share (all its threads, from schedstat) and its
         main thread's wake-ups a second (context switches).
  lamps  as load, with every lamp flashing (--flash-all): the panel's cost
         shows as the difference between panel shown and hidden.
  idle   the port open on a pseudo-terminal that sends nothing: main-thread
         wake-ups a second.
  latency  from a line's end at the pty to its pixels in the window, with
         nothing else arriving and with the line kept busy at --rate, and
         from a size request to the picture drawn at the new size, and from
         the end of a drag of the window's corner to its last drawing, with
         the processor time a step and the drawings of the LCD whole a step
         (xwindow_latency, which plays the host itself); p50, p99 and the
         worst in ms.
  floor  no program of ours, woken once a display frame at the program's
         frame interval: a process with no toolkit that only sleeps in poll
         (bare, xwindow_bare_tick: the machine's own price of the wake-ups),
         and the blank Qt program (xwindow_blank_menu) doing nothing (tick)
         and showing a small change by a widget update (tick+update); and a
         Qt window (xwindow_floor_io) reading what waits on the demo host's
         port, the line kept full (tick+read), and also putting a small
         change to the server the program's way, shared memory and a flush
         (tick+read+put): the floor under the processor share at the line
         rate.
  start  from the exec to the window first mapped and to its first drawing,
         and the resident memory once sized to 800 x 600 (xwindow_start), against
         a blank Qt Widgets program with a menu bar (xwindow_blank_menu); medians of
         --starts starts, taken in turns, and the medians of each start's ratio to
         the blank program's start just before it (map_x, drawn_x, rss_x), with
         the quartiles of those ratios for the map and the memory: their spread;
         also the processor time all the program's threads had taken when the
         map was seen (cpu_map_ms, cpu_map_x): the start's own work, without
         its waits for the X server or the disk.

Each case runs every build given, one after the other in the same run, at
each window size, with the panel hidden and shown. Prints one line a case:
  load 640x480 hidden NAME cpu=0.0123 wakeups=41.2
where cpu is the share of one core (0.01 = 1 %).

  bench/xwindow/load.py --build NAME=BUILD_DIR [--build ...] [--seconds N]
                        [--sizes 640x480,1920x1080] [--panels hidden,shown]
                        [--cases load,lamps,idle,latency,floor,start] [--repeat N] [--demo-host PATH]
                        [--perf FILE] [--rate N] [--starts N]
"""
import argparse
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WINDOW_TITLE = "Brenmark Tellurix"
SETTLE_SECONDS = 3.0     # start-up, the first picture and the resize done


def start_xvfb(width, height):
    """Starts Xvfb on a free display; returns (process, display)."""
    for n in range(90, 140):
        if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
            continue
        proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", f"{width}x{height}x24",
                                 "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return proc, f":{n}"
            if proc.poll() is not None:
                break
            time.sleep(0.05)
        proc.kill()
        proc.wait()
    sys.exit("load.py: could not start Xvfb")


def xenv(display):
    env = dict(os.environ)
    env["DISPLAY"] = display
    env["QT_QPA_PLATFORM"] = os.environ.get("LOAD_QPA", "xcb")
    return env


def find_window(pid, display, timeout=20.0):
    """The program's top-level window: a child of the root, since the client
    inside it is an X window of its own too."""
    until = time.time() + timeout
    while time.time() < until:
        r = subprocess.run(["xdotool", "search", "--maxdepth", "1", "--onlyvisible", "--pid", str(pid)],
                           env=xenv(display), capture_output=True, text=True)
        ids = r.stdout.split()
        if ids:
            return ids[-1]
        time.sleep(0.1)
    return None


def cpu_ns(pid):
    """Processor time of every thread of pid, in nanoseconds."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass   # a thread that ended meanwhile
    return total


def switches(pid):
    """The main thread's context switches: each is a wake-up or a preemption."""
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        text = f.read()
    return sum(int(m) for m in re.findall(r"ctxt_switches:\s+(\d+)", text))


def write_windir(slave, show_panel):
    windir = tempfile.mkdtemp(prefix="tlrx-bench-")
    with open(os.path.join(windir, "WIN.INI"), "w") as f:
        f.write(f"[ports]\nCOM2={slave}\n")
    with open(os.path.join(windir, "TLRX.INI"), "w") as f:
        f.write(f"[Brenmark Tellurix]\nPort=2\nShowButtons={1 if show_panel else 0}\n")
    return windir


def start_program(program, windir, display, stderr=None):
    """The program on windir's settings; its standard error into the open
    file stderr, or discarded."""
    env = xenv(display)
    env["TLRX_WINDIR"] = windir
    return subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=stderr if stderr is not None else subprocess.DEVNULL)


def start_host(demo_host, rate, flash_all=False):
    """The demo host offering its port and keeping the line full."""
    extra = ["--flash-all"] if flash_all else []
    host = subprocess.Popen([demo_host, "--no-launch", "--fill", "--rate", str(rate), *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    slave = None
    for line in host.stdout:
        m = re.match(r"serial port: (\S+)", line)
        if m:
            slave = m.group(1)
        if line.startswith("start the program with"):
            break
    if slave is None:
        sys.exit("load.py: the demo host offered no port")
    # Its event lines must not fill the pipe: drained by a reader thread.
    import threading
    threading.Thread(target=lambda: [None for _ in host.stdout], daemon=True).start()
    return host, slave


def stop(proc):
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def measure(pid, seconds):
    c0, s0, t0 = cpu_ns(pid), switches(pid), time.monotonic()
    time.sleep(seconds)
    c1, s1, t1 = cpu_ns(pid), switches(pid), time.monotonic()
    wall = t1 - t0
    return (c1 - c0) / 1e9 / wall, (s1 - s0) / wall


def run_case(case, program, size, show_panel, display, args):
    host = None
    master = None
    if case in ("load", "lamps"):
        host, slave = start_host(args.demo_host, args.rate, flash_all=case == "lamps")
    else:
        master, slave_fd = pty.openpty()
        slave = os.ttyname(slave_fd)
        os.close(slave_fd)
    windir = write_windir(slave, show_panel)
    prog = start_program(program, windir, display)
    try:
        wid = find_window(prog.pid, display)
        if wid is None:
            return None
        w, h = size
        subprocess.run(["xdotool", "windowsize", wid, str(w), str(h)], env=xenv(display))
        time.sleep(SETTLE_SECONDS)
        if prog.poll() is not None:
            return None
        recorder = None
        if args.perf:
            recorder = subprocess.Popen(["perf", "record", "--call-graph", "dwarf,16384", "-F", os.environ.get("PERF_FREQ", "1000"), "-o", args.perf,
                                         "-p", str(prog.pid)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        try:
            return measure(prog.pid, args.seconds)
        finally:
            if recorder is not None:
                recorder.send_signal(signal.SIGINT)
                recorder.wait()
    finally:
        stop(prog)
        stop(host)
        if master is not None:
            os.close(master)
        shutil.rmtree(windir, ignore_errors=True)


START_RUNS = 7   # the default of --starts
START_SIZE = (800, 600)


def run_start(program, show_panel, display, xstart):
    """One start under xstart: (map_ms, drawn_ms, rss_kb, cpu_map_ms) or None."""
    master, slave_fd = pty.openpty()
    slave = os.ttyname(slave_fd)
    os.close(slave_fd)
    windir = write_windir(slave, show_panel)
    env = xenv(display)
    env["TLRX_WINDIR"] = windir
    try:
        r = subprocess.run([xstart, str(START_SIZE[0]), str(START_SIZE[1]), program], env=env,
                           capture_output=True, text=True, timeout=60)
        m = re.search(r"map_ms=([\d.]+) drawn_ms=([\d.]+) rss_kb=(\d+) cpu_map_ms=([\d.]+)", r.stdout)
        return (float(m.group(1)), float(m.group(2)), int(m.group(3)), float(m.group(4))) if m else None
    finally:
        os.close(master)
        shutil.rmtree(windir, ignore_errors=True)


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if v else float("nan")


def quartiles(values):
    """The first and third quartiles, as "low-high": the spread of a median."""
    v = sorted(values)
    return f"{v[len(v) // 4]:.3f}-{v[(3 * len(v)) // 4]:.3f}" if v else "nan"


def start_cases(builds, panels, display, args):
    """Each round starts the blank program, then every build, for each panel
    state in turn. Besides the medians, each build's time is divided by the
    blank program's start just before it: the machine's load drifts over a
    run, and a ratio taken a few seconds apart follows it."""
    xstart = os.path.join(args.build[0].partition("=")[2], "bench", "xwindow", "xwindow_start")
    blank = os.path.join(args.build[0].partition("=")[2], "bench", "xwindow", "xwindow_blank_menu")
    runs = {}
    ratios = {}
    for _ in range(args.starts):
        for panel in panels:
            b = run_start(blank, False, display, xstart)
            if b is not None:
                runs.setdefault(("-", "blank"), []).append(b)
            for name, program in builds:
                r = run_start(program, panel == "shown", display, xstart)
                if r is None:
                    continue
                runs.setdefault((panel, name), []).append(r)
                if b is not None:
                    ratios.setdefault((panel, name), []).append(
                        (r[0] / b[0], r[1] / b[1], r[2] / b[2], r[3] / b[3] if b[3] > 0 else float("nan")))
    for (panel, name), rs in runs.items():
        line = (f"start 800x600 {panel} {name} map_ms={median([r[0] for r in rs]):.1f} "
                f"drawn_ms={median([r[1] for r in rs]):.1f} rss_kb={median([r[2] for r in rs])} "
                f"cpu_map_ms={median([r[3] for r in rs]):.1f} starts={len(rs)}")
        q = ratios.get((panel, name))
        if q:
            line += (f" map_x={median([v[0] for v in q]):.3f} drawn_x={median([v[1] for v in q]):.3f} "
                     f"rss_x={median([v[2] for v in q]):.3f} cpu_map_x={median([v[3] for v in q]):.3f}"
                     f" map_x_quartiles={quartiles([v[0] for v in q])} rss_x_quartiles={quartiles([v[2] for v in q])}"
                     f" cpu_map_x_quartiles={quartiles([v[3] for v in q])}")
        print(line, flush=True)


LATENCY_SAMPLES = 200
RESIZES = 20
DRAGS = 10


# (name, program, its options, whether it has a window to size, whether it
# reads the demo host's port with the line kept full)
FLOOR_MODES = (("bare", "xwindow_bare_tick", [], False, False),
               ("tick", "xwindow_blank_menu", ["--tick"], True, False),
               ("tick+update", "xwindow_blank_menu", ["--tick", "--update"], True, False),
               ("tick+read", "xwindow_floor_io", [], True, True),
               ("tick+read+put", "xwindow_floor_io", ["--put"], True, True))


def floor_cases(sizes, display, args):
    """No program of ours, woken every display frame, at each size, in turns;
    the modes that read start the demo host for each run."""
    bench_dir = os.path.join(args.build[0].partition("=")[2], "bench", "xwindow")
    env = xenv(display)
    for size in sizes:
        got = {name: [] for name, *_ in FLOOR_MODES}
        unbuilt = set()
        for _ in range(args.repeat):
            for name, program, extra, windowed, reads in FLOOR_MODES:
                path = os.path.join(bench_dir, program)
                if not os.path.exists(path):
                    unbuilt.add(name)   # xwindow_floor_io is built only with libxcb-shm
                    continue
                host = prog = None
                try:
                    if reads:
                        host, slave = start_host(args.demo_host, args.rate)
                        extra = [*extra, "--port", slave]
                    prog = subprocess.Popen([path, *extra], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    if windowed:
                        wid = find_window(prog.pid, display)
                        if wid is None:
                            continue
                        subprocess.run(["xdotool", "windowsize", wid, str(size[0]), str(size[1])],
                                       env=env)
                    time.sleep(SETTLE_SECONDS)
                    got[name].append(measure(prog.pid, args.seconds))
                finally:
                    stop(prog)
                    stop(host)
        for name, *_ in FLOOR_MODES:
            rs = got[name]
            label = f"floor {size[0]}x{size[1]} {name}"
            if not rs:
                print(f"{label} {'not built' if name in unbuilt else 'failed'}", flush=True)
            else:
                print(f"{label} cpu={median([r[0] for r in rs]):.5f} "
                      f"wakeups={median([r[1] for r in rs]):.2f}", flush=True)


def latency_cases(builds, sizes, panels, display, args):
    xlatency = os.path.join(args.build[0].partition("=")[2], "bench", "xwindow", "xwindow_latency")
    for size in sizes:
        for panel in panels:
            for name, program in builds:
                r = subprocess.run([xlatency, program, "--size", f"{size[0]}x{size[1]}", "--panel", panel,
                                    "--samples", str(LATENCY_SAMPLES), "--rate", str(args.rate),
                                    "--resizes", str(RESIZES), "--drags", str(DRAGS)],
                                   env=xenv(display), capture_output=True, text=True, timeout=600)
                got = False
                for line in r.stdout.splitlines():
                    m = re.match(r"(latency idle|latency load|resize|drag) (.*)", line)
                    if m:
                        kind = m[1].replace(" ", "-")
                        print(f"{kind} {size[0]}x{size[1]} {panel} {name} {m[2]}", flush=True)
                        got = True
                if not got:
                    print(f"latency {size[0]}x{size[1]} {panel} {name} failed", flush=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", action="append", required=True, help="NAME=BUILD_DIR")
    ap.add_argument("--seconds", type=float, default=15.0)
    ap.add_argument("--sizes", default="640x480,1920x1080")
    ap.add_argument("--panels", default="hidden,shown")
    ap.add_argument("--cases", default="load,lamps,idle,latency,floor,start")
    ap.add_argument("--rate", type=int, default=3840)
    ap.add_argument("--repeat", type=int, default=3, help="runs of each case and build, taken in turns")
    ap.add_argument("--starts", type=int, default=START_RUNS,
                    help="starts of each build and panel state in the start case, taken in turns")
    ap.add_argument("--perf", default=None, help="record a profile (perf record -g) into this file")
    ap.add_argument("--demo-host", default=None, help="default: tools/demo/demo-host of the first build")
    args = ap.parse_args()
    builds = []
    for b in args.build:
        name, _, path = b.partition("=")
        builds.append((name, os.path.join(path, "tty", "tellurix")))
    if args.demo_host is None:
        args.demo_host = os.path.join(args.build[0].partition("=")[2], "tools", "demo", "demo-host")
    sizes = [tuple(int(v) for v in s.split("x")) for s in args.sizes.split(",")]
    xw = max(s[0] for s in sizes) + 100
    xh = max(s[1] for s in sizes) + 100
    xvfb, display = start_xvfb(xw, xh)
    try:
        for case in args.cases.split(","):
            if case == "start":
                start_cases(builds, args.panels.split(","), display, args)
                continue
            if case == "floor":
                floor_cases(sizes, display, args)
                continue
            if case == "latency":
                latency_cases(builds, sizes, args.panels.split(","), display, args)
                continue
            for size in sizes:
                for panel in args.panels.split(","):
                    # The builds take turns, so a change in the machine's
                    # load falls on all of them alike; the median is kept.
                    got = {name: [] for name, _ in builds}
                    for _ in range(args.repeat):
                        for name, program in builds:
                            r = run_case(case, program, size, panel == "shown", display, args)
                            if r is not None:
                                got[name].append(r)
                    for name, _ in builds:
                        label = f"{case} {size[0]}x{size[1]} {panel} {name}"
                        rs = got[name]
                        if not rs:
                            print(f"{label} failed", flush=True)
                        else:
                            print(f"{label} cpu={median([r[0] for r in rs]):.5f} "
                                  f"wakeups={median([r[1] for r in rs]):.2f}", flush=True)
    finally:
        stop(xvfb)


if __name__ == "__main__":
    main()
