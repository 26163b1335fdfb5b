#!/usr/bin/env python3
"""The soak: the program in a real X window (Xvfb) for a long run, with the
demo host keeping the line full at 100 times the line rate and the window
resized every few seconds. Not part of CI; run it by hand.

  bench/soak.py [--build DIR] [--minutes 30] [--rate 384000]
                [--resize-every 5] [--settle 30]

After a settling time (start-up, the first pictures, every window size
once, caches filled) it takes the program's resident memory and open descriptors at the first
window size; at the end it puts the window back at that size and takes
them again, with the processor share (all threads) over the whole run.
Prints one line:

  soak minutes=30 resizes=360 rss_start_kb=... rss_end_kb=... growth_kb=...
       fds_start=... fds_end=... cpu=0.41 exit=running verdict=ok

verdict is "ok" when memory grew by no more than 1 MB (1024 KiB), the
descriptors did not grow and the program was still running; the exit
status is 0 then, 1 otherwise. Needs Xvfb and xdotool.

The pulled and returned device of a full soak waits for the demo host to
be able to pull its port; until then the line stays attached.
"""
import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "xwindow"))
import load  # noqa: E402  (Xvfb, the demo host and /proc helpers)

GROWTH_GOAL_KB = 1024
# The sizes the window cycles through; the first is where memory is taken.
SIZES = [(800, 600), (1920, 1080), (640, 480), (1280, 960), (1024, 768)]
SCREEN = (2000, 1200)
BACK_AT_SIZE_SECONDS = 3.0   # the rebuild after the last resize


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def descriptor_names(pid):
    names = []
    for fd in sorted(os.listdir(f"/proc/{pid}/fd"), key=int):
        try:
            names.append(f"{fd}:{os.readlink(f'/proc/{pid}/fd/{fd}')}")
        except OSError:
            pass
    return names


def resize(wid, size, display):
    w, h = size
    subprocess.run(["xdotool", "windowsize", wid, str(w), str(h)], env=load.xenv(display),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"), help="the build to soak")
    ap.add_argument("--minutes", type=float, default=30.0)
    ap.add_argument("--rate", type=int, default=100 * 3840, help="the demo host's bytes a second")
    ap.add_argument("--resize-every", type=float, default=5.0, help="seconds between resizes")
    ap.add_argument("--settle", type=float, default=30.0, help="seconds before the first figures")
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            sys.exit(f"soak.py: needs {tool}")
    program = os.path.join(args.build, "tty", "tellurix")
    demo_host = os.path.join(args.build, "tools", "demo-host")
    for path in (program, demo_host):
        if not os.access(path, os.X_OK):
            sys.exit(f"soak.py: no {path}; build first")

    xvfb, display = load.start_xvfb(*SCREEN)
    host = prog = None
    windir = None
    try:
        host, slave = load.start_host(demo_host, args.rate)
        windir = load.write_windir(slave, show_panel=True)
        prog = load.start_program(program, windir, display)
        wid = load.find_window(prog.pid, display)
        if wid is None:
            sys.exit("soak.py: the program showed no window")
        # Settling: every size once, so what each size sets up for good (Qt's
        # worker threads for large images, font and text caches) is in the
        # starting figure, then back at the first size.
        for size in SIZES[1:] + SIZES[:1]:
            resize(wid, size, display)
            time.sleep(args.resize_every)
        time.sleep(args.settle)
        rss0, fds0 = resident_kb(prog.pid), descriptors(prog.pid)
        names0 = descriptor_names(prog.pid)
        cpu0, t0 = load.cpu_ns(prog.pid), time.monotonic()
        end = t0 + args.minutes * 60.0
        resizes = 0
        while time.monotonic() < end and prog.poll() is None:
            time.sleep(min(args.resize_every, max(0.0, end - time.monotonic())))
            resizes += 1
            resize(wid, SIZES[resizes % len(SIZES)], display)
        running = prog.poll() is None
        rss1 = fds1 = -1
        cpu = 0.0
        if running:
            resize(wid, SIZES[0], display)
            time.sleep(BACK_AT_SIZE_SECONDS)
            cpu = (load.cpu_ns(prog.pid) - cpu0) / 1e9 / (time.monotonic() - t0)
            rss1, fds1 = resident_kb(prog.pid), descriptors(prog.pid)
        growth = rss1 - rss0
        if running and fds1 > fds0:
            added = sorted(set(descriptor_names(prog.pid)) - set(names0))
            print("soak: descriptors opened during the run: " + " ".join(added), flush=True)
        ok = running and growth <= GROWTH_GOAL_KB and fds1 <= fds0
        print(f"soak minutes={args.minutes:g} rate={args.rate} resizes={resizes} "
              f"rss_start_kb={rss0} rss_end_kb={rss1} growth_kb={growth} "
              f"fds_start={fds0} fds_end={fds1} cpu={cpu:.3f} "
              f"exit={'running' if running else prog.returncode} verdict={'ok' if ok else 'FAILED'}",
              flush=True)
        return 0 if ok else 1
    finally:
        load.stop(prog)
        load.stop(host)
        if windir:
            import shutil
            shutil.rmtree(windir, ignore_errors=True)
        load.stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())
