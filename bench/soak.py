#!/usr/bin/env python3
"""The soak: the program in a real X window (Xvfb) for a long run, with the
demo host keeping the line full at 100 times the line rate and the window
resized every few seconds. Not part of CI; run it by hand.

  bench/soak.py [--build DIR] [--minutes 30] [--rate 384000]
                [--resize-every 5] [--pull-every 0] [--settle 30]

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

The program's port is not the demo host's pseudo-terminal itself but one
of this script's, named by a link in the program's Windows directory, with
the bytes relayed both ways. Every --pull-every seconds (0, the default:
never) the device is pulled: the pseudo-terminal closes and the link goes;
a second later a new one comes back under the same link, as a USB adapter
plugged in again does. So far the program does not take a pseudo-terminal
up again this way (it keeps the vanished one and waits), so a soak with
pulls shows a detached port after the first; pulls that come back wait
for that.
"""
import argparse
import os
import select
import subprocess
import sys
import threading
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "xwindow"))
import load  # noqa: E402  (Xvfb, the demo host and /proc helpers)

GROWTH_GOAL_KB = 1024
# The sizes the window cycles through; the first is where memory is taken.
SIZES = [(800, 600), (1920, 1080), (640, 480), (1280, 960), (1024, 768)]
SCREEN = (2000, 1200)
BACK_AT_SIZE_SECONDS = 3.0   # the rebuild after the last resize


PULLED_SECONDS = 1.0          # how long the device stays away


class PullableDevice:
    """A pseudo-terminal of our own behind a link, relaying to the host's."""

    def __init__(self, host_port, link):
        self.link = link
        self.upstream = os.open(host_port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.upstream)
        self.master = None
        self.lock = threading.Lock()
        self.stopping = False
        self.pulls = 0
        self.plug()
        self.thread = threading.Thread(target=self.relay, daemon=True)
        self.thread.start()

    def plug(self):
        master, slave = os.openpty()
        tty.setraw(slave)
        name = os.ttyname(slave)
        os.close(slave)   # the program must find the device free
        os.set_blocking(master, False)
        tmp = self.link + ".new"
        if os.path.lexists(tmp):
            os.unlink(tmp)
        os.symlink(name, tmp)
        with self.lock:
            self.master = master
        os.replace(tmp, self.link)

    def pull(self):
        with self.lock:
            master, self.master = self.master, None
        if os.path.lexists(self.link):
            os.unlink(self.link)
        if master is not None:
            os.close(master)
        self.pulls += 1

    def relay(self):
        while not self.stopping:
            with self.lock:
                master = self.master
            fds = [self.upstream] + ([master] if master is not None else [])
            try:
                ready, _, _ = select.select(fds, [], [], 0.05)
            except (OSError, ValueError):
                continue   # the device was pulled meanwhile
            for fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    continue   # no program on the device yet, or pulled
                if not data:
                    continue
                with self.lock:
                    out = self.upstream if fd == master else self.master
                if out is None or fd == out:
                    continue   # pulled: what the host sends meanwhile is lost, as on a real line
                try:
                    os.write(out, data)
                except OSError:
                    pass

    def close(self):
        self.stopping = True
        self.thread.join(timeout=2)
        self.pull()
        os.close(self.upstream)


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
    ap.add_argument("--pull-every", type=float, default=0.0, help="seconds between device pulls (0: none)")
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
    host = prog = device = None
    windir = None
    try:
        host, host_port = load.start_host(demo_host, args.rate)
        import tempfile
        windir = tempfile.mkdtemp(prefix="tlrx-soak-")
        device = PullableDevice(host_port, os.path.join(windir, "tellurix-port"))
        with open(os.path.join(windir, "WIN.INI"), "w") as f:
            f.write(f"[ports]\nCOM2={device.link}\n")
        with open(os.path.join(windir, "TLRX.INI"), "w") as f:
            f.write("[Brenmark Tellurix]\nPort=2\nShowButtons=1\n")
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
        next_resize = t0 + args.resize_every
        next_pull = t0 + args.pull_every if args.pull_every > 0 else float("inf")
        while time.monotonic() < end and prog.poll() is None:
            now = time.monotonic()
            wake = min(next_resize, next_pull, end)
            if wake > now:
                time.sleep(wake - now)
                continue
            if now >= next_resize:
                resizes += 1
                resize(wid, SIZES[resizes % len(SIZES)], display)
                next_resize += args.resize_every
            if now >= next_pull:
                device.pull()
                time.sleep(PULLED_SECONDS)
                device.plug()
                next_pull += args.pull_every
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
        print(f"soak minutes={args.minutes:g} rate={args.rate} resizes={resizes} pulls={device.pulls} "
              f"rss_start_kb={rss0} rss_end_kb={rss1} growth_kb={growth} "
              f"fds_start={fds0} fds_end={fds1} cpu={cpu:.3f} "
              f"exit={'running' if running else prog.returncode} verdict={'ok' if ok else 'FAILED'}",
              flush=True)
        return 0 if ok else 1
    finally:
        load.stop(prog)
        if device is not None:
            device.close()
        load.stop(host)
        if windir:
            import shutil
            shutil.rmtree(windir, ignore_errors=True)
        load.stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())
