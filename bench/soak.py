#!/usr/bin/env python3
"""The soak: the program in a real X window (Xvfb) for a long run, with the
demo host keeping the line full at 100 times the line rate, the device
pulled and plugged back every 10 s and the window resized every 5 s. Not
part of CI; run it by hand.

  bench/soak.py [--build DIR] [--minutes 30] [--rate 384000]
                [--resize-every 5] [--pull-every 10] [--settle 30]
                [--stderr FILE]

After a settling time (start-up, the first pictures, every window size
once, one pull and return, caches filled) it takes the program's resident
memory and open descriptors at the first window size; at the end it puts
the window back at that size, waits as long as before the first figures
(the line still full), and takes them again. It gives the processor share
(all threads, as a fraction of one core) over the run proper and the
machine's load (1-minute average) at the start and the end. Resident
memory is VmRSS, with its anonymous part (RssAnon: the heap and the like;
the rest is mostly library pages touched for the first time). Prints one
line:

  soak minutes=30 rate=384000 resizes=360 pulls=179 reattaches=179 flowing=179
       reattach_ms_p50=... reattach_ms_max=...
       rss_start_kb=... rss_end_kb=... growth_kb=... anon_start_kb=... anon_end_kb=...
       fds_start=... fds_end=... wakeup_fds_start=... wakeup_fds_end=...
       threads_start=... threads_end=... cpu=0.41 load_start=... load_end=...
       exit=running verdict=ok

fds are the program's descriptors other than the event-loop wake-ups
(eventfds) Qt gives each thread: those come and go with Qt's pool threads,
and are given apart, with the threads. verdict is "ok" when memory grew by
no more than 1 MB (1024 KiB), fds did not grow, the program was still
running, and it took up the device again after every pull with data
flowing; the exit status is 0 then, 1 otherwise. Needs Xvfb and xdotool. --stderr keeps the program's
standard error (its diagnostics) in FILE; otherwise it is discarded.

The program's port is not the demo host's pseudo-terminal itself but one
of this script's, named by a link in the program's Windows directory, with
the bytes relayed both ways. Every --pull-every seconds (0: never) the
device is pulled: the link goes and the pseudo-terminal closes; a second
later a new one comes back under the same link, as a USB adapter plugged
in again does behind /dev/serial/by-id. A pull counts as reattached once
the program holds the new pseudo-terminal open (/proc/PID/fd; the old one
is closed by then, or the kernel would not hand out its number again), and
as flowing once more than FLOWING_BYTES of the host's data went through to
the new one, far more than the kernel keeps for a terminal nobody reads.
reattach_ms_p50 and reattach_ms_max are the median and the longest time
from a device's return to the program holding it, seen by a check every
REATTACH_CHECK_SECONDS.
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

PULLED_SECONDS = 1.0           # how long the device stays away
REATTACH_CHECK_SECONDS = 0.02  # how often /proc is looked at for the new device
# Bytes through to a returned device that show the program reads it: a
# pseudo-terminal nobody reads takes some tens of KiB before writes to its
# master fail, and the host sends over a megabyte between two pulls.
FLOWING_BYTES = 256 * 1024
# How long the end waits for the last device to be taken up and fed.
LAST_PLUG_WAIT_SECONDS = 5.0
RELAY_READ_BYTES = 65536
RELAY_SELECT_SECONDS = 0.05


class PullableDevice:
    """A pseudo-terminal of our own behind a link, relaying to the host's."""

    def __init__(self, host_port, link):
        self.link = link
        self.upstream = os.open(host_port, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        tty.setraw(self.upstream)
        self.master = None
        self.slave_name = None      # the device behind the link now
        self.plugged_at = None      # its time.monotonic() of return
        self.delivered = 0          # host bytes written to it since then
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
            self.slave_name = name
            self.delivered = 0
        os.replace(tmp, self.link)
        self.plugged_at = time.monotonic()

    def pull(self):
        with self.lock:
            master, self.master = self.master, None
            self.slave_name = None
        if os.path.lexists(self.link):
            os.unlink(self.link)
        if master is not None:
            os.close(master)
        self.pulls += 1

    def delivered_bytes(self):
        with self.lock:
            return self.delivered

    def relay(self):
        while not self.stopping:
            with self.lock:
                master = self.master
            fds = [self.upstream] + ([master] if master is not None else [])
            try:
                ready, _, _ = select.select(fds, [], [], RELAY_SELECT_SECONDS)
            except (OSError, ValueError):
                continue   # the device was pulled meanwhile
            for fd in ready:
                try:
                    data = os.read(fd, RELAY_READ_BYTES)
                except OSError:
                    continue   # no program on the device yet, or pulled
                if not data:
                    continue
                with self.lock:
                    # The master read may be the old one's, pulled meanwhile.
                    out = self.upstream if fd == master else self.master
                    if out is None or fd == out or (fd == master and master != self.master):
                        continue   # pulled: what the host sends meanwhile is lost, as on a real line
                    try:
                        # What does not fit is lost, as on a line the program does not keep up with.
                        written = os.write(out, data)
                    except OSError:
                        written = 0
                    if out == self.master:
                        self.delivered += written

    def close(self):
        self.stopping = True
        self.thread.join(timeout=2)
        self.pull()
        os.close(self.upstream)


class PullLedger:
    """Whether the program took up each returned device and read from it."""

    def __init__(self, device, pid):
        self.device = device
        self.pid = pid
        self.reattaches = 0
        self.flowing = 0
        self.reattach_ms = []
        self.pending = False    # a returned device the program has not been seen to hold
        self.returned = False   # the device there now came back during the run

    def plugged(self):
        self.pending = True
        self.returned = True

    def check(self):
        """Looks once for the program holding the device that is back."""
        if not self.pending:
            return
        name = self.device.slave_name
        if name is not None and name in descriptor_targets(self.pid):
            self.pending = False
            self.reattaches += 1
            self.reattach_ms.append((time.monotonic() - self.device.plugged_at) * 1000.0)

    def before_pull(self):
        """The device about to go: did data flow to it?"""
        self.check()
        if self.returned and self.device.delivered_bytes() > FLOWING_BYTES:
            self.flowing += 1
        self.returned = False

    def finish(self):
        """The last device: given a moment to be taken up and fed."""
        until = time.monotonic() + LAST_PLUG_WAIT_SECONDS
        while time.monotonic() < until and (self.pending or self.device.delivered_bytes() <= FLOWING_BYTES):
            self.check()
            time.sleep(REATTACH_CHECK_SECONDS)
        self.before_pull()


def resident_kb(pid):
    """(resident memory, its anonymous part: heap and the like), in KiB."""
    found = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "RssAnon"):
                found[key] = int(value.split()[0])
    return found.get("VmRSS", -1), found.get("RssAnon", -1)


# Qt's event loop wakes each thread through one of these; the pool
# threads Qt starts for large images come and go (they end after 30 s idle),
# and their wake-ups with them, so they are counted apart.
WAKEUP_FD = "anon_inode:[eventfd]"


def descriptors(pid):
    """(descriptors other than event-loop wake-ups, wake-ups, threads)."""
    own = wakeups = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue   # closed meanwhile
        if target == WAKEUP_FD:
            wakeups += 1
        else:
            own += 1
    return own, wakeups, len(os.listdir(f"/proc/{pid}/task"))


def descriptor_targets(pid):
    targets = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            targets.add(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass   # closed meanwhile
    return targets


def descriptor_names(pid):
    names = []
    for fd in sorted(os.listdir(f"/proc/{pid}/fd"), key=int):
        try:
            names.append(f"{fd}:{os.readlink(f'/proc/{pid}/fd/{fd}')}")
        except OSError:
            pass
    return names


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if v else 0.0


def resize(wid, size, display):
    w, h = size
    subprocess.run(["xdotool", "windowsize", wid, str(w), str(h)], env=load.xenv(display),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pull_and_return(device, ledger, seconds):
    """One pull, the device away for `seconds`, and its return (settling)."""
    ledger.before_pull()
    device.pull()
    time.sleep(seconds)
    device.plug()
    ledger.plugged()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"), help="the build to soak")
    ap.add_argument("--minutes", type=float, default=30.0)
    ap.add_argument("--rate", type=int, default=100 * 3840, help="the demo host's bytes a second")
    ap.add_argument("--resize-every", type=float, default=5.0, help="seconds between resizes")
    ap.add_argument("--pull-every", type=float, default=10.0, help="seconds between device pulls (0: none)")
    ap.add_argument("--settle", type=float, default=30.0, help="seconds before the first figures")
    ap.add_argument("--stderr", default=None, help="keep the program's standard error in this file")
    args = ap.parse_args()
    if args.minutes <= 0 or args.resize_every <= 0 or args.settle < 0 or args.rate < 0:
        sys.exit("soak.py: --minutes and --resize-every must be above 0, --settle and --rate not below")
    if args.pull_every != 0 and args.pull_every <= PULLED_SECONDS:
        sys.exit(f"soak.py: --pull-every must be 0 or above the {PULLED_SECONDS:g} s a device stays away")
    for tool in ("Xvfb", "xdotool"):
        if subprocess.run(["which", tool], capture_output=True).returncode != 0:
            sys.exit(f"soak.py: needs {tool}")
    program = os.path.join(args.build, "tty", "tellurix")
    demo_host = os.path.join(args.build, "tools", "demo", "demo-host")
    for path in (program, demo_host):
        if not os.access(path, os.X_OK):
            sys.exit(f"soak.py: no {path}; build first")
    stderr = open(args.stderr, "w") if args.stderr else None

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
        prog = load.start_program(program, windir, display, stderr=stderr)
        wid = load.find_window(prog.pid, display)
        if wid is None:
            sys.exit("soak.py: the program showed no window")
        ledger = PullLedger(device, prog.pid)
        # Settling: every size once, so what each size sets up for good (Qt's
        # worker threads for large images, font and text caches) is in the
        # starting figure, then back at the first size; and one pull, for
        # what the first wait for a device sets up.
        for size in SIZES[1:] + SIZES[:1]:
            resize(wid, size, display)
            time.sleep(args.resize_every)
        if args.pull_every > 0:
            pull_and_return(device, ledger, PULLED_SECONDS)
        time.sleep(args.settle)
        if args.pull_every > 0:
            ledger.finish()
            ledger = PullLedger(device, prog.pid)   # the run's pulls only
        (rss0, anon0), (fds0, wake0, threads0) = resident_kb(prog.pid), descriptors(prog.pid)
        names0 = descriptor_names(prog.pid)
        load0 = os.getloadavg()[0]
        cpu0, t0 = load.cpu_ns(prog.pid), time.monotonic()
        end = t0 + args.minutes * 60.0
        resizes = pulls = 0
        never = float("inf")
        next_resize = t0 + args.resize_every
        next_pull = t0 + args.pull_every if args.pull_every > 0 else never
        next_plug = next_check = never
        while time.monotonic() < end and prog.poll() is None:
            now = time.monotonic()
            wake = min(next_resize, next_pull, next_plug, next_check, end)
            if wake > now:
                time.sleep(wake - now)
                continue
            if now >= next_check:
                ledger.check()
                next_check = now + REATTACH_CHECK_SECONDS if ledger.pending else never
            if now >= next_resize:
                resizes += 1
                resize(wid, SIZES[resizes % len(SIZES)], display)
                next_resize += args.resize_every
            if now >= next_pull:
                ledger.before_pull()
                device.pull()
                pulls += 1
                next_plug = now + PULLED_SECONDS
                next_pull += args.pull_every
            if now >= next_plug:
                device.plug()
                ledger.plugged()
                next_plug = never
                next_check = now + REATTACH_CHECK_SECONDS
        running = prog.poll() is None
        if running and next_plug != never:
            device.plug()   # a pull at the very end: back, so its figures count
            ledger.plugged()
        if running and pulls > 0:
            ledger.finish()
        rss1 = anon1 = fds1 = wake1 = threads1 = -1
        cpu = 0.0
        if running:
            cpu = (load.cpu_ns(prog.pid) - cpu0) / 1e9 / (time.monotonic() - t0)
            # Back at the first size for as long as before the first figures,
            # the line still full: the same state as then.
            resize(wid, SIZES[0], display)
            time.sleep(args.resize_every + (PULLED_SECONDS if args.pull_every > 0 else 0) + args.settle)
        running = prog.poll() is None
        if running:
            (rss1, anon1), (fds1, wake1, threads1) = resident_kb(prog.pid), descriptors(prog.pid)
        load1 = os.getloadavg()[0]
        growth = rss1 - rss0
        if running and fds1 > fds0:
            added = sorted(n for n in set(descriptor_names(prog.pid)) - set(names0) if not n.endswith(WAKEUP_FD))
            print("soak: descriptors opened during the run: " + " ".join(added), flush=True)
        ok = (running and growth <= GROWTH_GOAL_KB and fds1 <= fds0
              and ledger.reattaches == pulls and ledger.flowing == pulls)
        print(f"soak minutes={args.minutes:g} rate={args.rate} resizes={resizes} pulls={pulls} "
              f"reattaches={ledger.reattaches} flowing={ledger.flowing} "
              f"reattach_ms_p50={median(ledger.reattach_ms):.0f} reattach_ms_max={max(ledger.reattach_ms, default=0):.0f} "
              f"rss_start_kb={rss0} rss_end_kb={rss1} growth_kb={growth} "
              f"anon_start_kb={anon0} anon_end_kb={anon1} "
              f"fds_start={fds0} fds_end={fds1} wakeup_fds_start={wake0} wakeup_fds_end={wake1} "
              f"threads_start={threads0} threads_end={threads1} cpu={cpu:.3f} "
              f"load_start={load0:.2f} load_end={load1:.2f} "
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
        if stderr is not None:
            stderr.close()


if __name__ == "__main__":
    sys.exit(main())
