#!/usr/bin/env python3
"""Measures the console on a pseudo-terminal of 80x25.

Figures: CPU time and bytes written during a static screen, bytes written for
one changed field (F6: the ocean intake temperature), and the delay from a
key's bytes to the first of the changed cells arriving.

Usage: bench/measure_terminal.py [path/to/corvale] [--seconds N] [--sync] [--kitty]
The terminal here answers the device-attributes query (and, with --sync, the
synchronized-update query; with --kitty, the keyboard-protocol query), as a
real terminal would; the program's pace is not changed by it.
"""
import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import sys
import termios
import time

F5, F6 = b"\x1b[15~", b"\x1b[17~"


class Pty:
    def __init__(self, binary, sync, kitty):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        pid = os.fork()
        if pid == 0:
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.environ["TERM"] = "xterm-256color"
            os.execv(binary, [binary])
        os.close(slave)
        self.master, self.pid, self.sync, self.kitty = master, pid, sync, kitty
        self.received = 0
        self.tail = b""

    def answer(self, data):
        seen = self.tail + data
        self.tail = seen[-16:]
        if b"\x1b[?2026$p" in seen:
            os.write(self.master, b"\x1b[?2026;2$y" if self.sync else b"\x1b[?2026;0$y")
        if self.kitty and b"\x1b[?u" in seen:
            os.write(self.master, b"\x1b[?0u")
        if b"\x1b[c" in seen:
            os.write(self.master, b"\x1b[?62;22c")

    def read(self, timeout):
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return b""
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return b""
        self.received += len(data)
        self.answer(data)
        return data

    def quiet(self, quiet_s, limit_s=10.0):
        end = time.monotonic() + limit_s
        last = time.monotonic()
        while time.monotonic() < end:
            if self.read(0.01):
                last = time.monotonic()
            elif time.monotonic() - last >= quiet_s:
                return True
        return False

    def cpu_s(self):
        """CPU time of all the program's threads, from the scheduler's
        nanosecond counts where the kernel keeps them, else clock ticks."""
        try:
            total = 0
            for tid in os.listdir(f"/proc/{self.pid}/task"):
                with open(f"/proc/{self.pid}/task/{tid}/schedstat") as f:
                    total += int(f.read().split()[0])
            return total / 1e9
        except (OSError, ValueError, IndexError):
            with open(f"/proc/{self.pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        os.kill(self.pid, signal.SIGTERM)
        os.waitpid(self.pid, 0)
        os.close(self.master)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default=os.path.join(here, "..", "build", "release", "console", "corvale"))
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--sync", action="store_true")
    ap.add_argument("--kitty", action="store_true")
    args = ap.parse_args()
    p = Pty(os.path.abspath(args.binary), args.sync, args.kitty)
    try:
        if not p.quiet(0.7):
            sys.exit("the screen never settled")
        print(f"start-up: {p.received} bytes up to the settled first screen")

        cpu0, bytes0, t0 = p.cpu_s(), p.received, time.monotonic()
        while time.monotonic() - t0 < args.seconds:
            p.read(0.1)
        print(f"static screen, {args.seconds:g} s: CPU {(p.cpu_s() - cpu0) * 1000:.3f} ms, {p.received - bytes0} bytes written")

        sizes, delays = [], []
        for i in range(20):
            key = F6 if i % 2 == 0 else F5
            before = p.received
            sent = time.monotonic()
            os.write(p.master, key)
            while not p.read(1.0):
                if time.monotonic() - sent > 5:
                    sys.exit("no answer to a key")
            delays.append((time.monotonic() - sent) * 1000)
            p.quiet(0.15)
            sizes.append(p.received - before)
        print(f"one changed field (F6/F5, intake temperature): {min(sizes)}-{max(sizes)} bytes per key, "
              f"median {statistics.median(sizes):g}")
        print(f"key bytes to changed cells: median {statistics.median(delays):.2f} ms, max {max(delays):.2f} ms")
    finally:
        p.close()


if __name__ == "__main__":
    main()
