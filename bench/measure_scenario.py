#!/usr/bin/env python3
"""Measures what a training scenario costs while nobody presses a key.

Runs the real program on a new 80x25 pseudo-terminal with a day's scenario
(examples/scenarios/heat_wave.csv) at --speed 60, reads everything it
writes, and reports the CPU seconds of the process (all threads, from
/proc) and the bytes it wrote over a quiet spell, first with the clock
running (row 25 shows a new minute every real second, and a new row comes
every real minute) and then frozen with Alt-P (nothing to wake for), beside
the same spell without a scenario. Ends each run with Alt-X. Not part of
the tests; use a Release build.

Usage: bench/measure_scenario.py [path/to/corvale] [--seconds N]
"""
import argparse
import fcntl
import os
import pty
import select
import struct
import termios
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SCENARIO = os.path.join(ROOT, "examples", "scenarios", "heat_wave.csv")
ALT_P, ALT_X = b"\x1bp", b"\x1bx"


class Run:
    def __init__(self, arguments):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = "xterm-256color"
            os.execv(arguments[0], arguments)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.bytes = 0

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    self.bytes += len(os.read(self.fd, 65536))
                except OSError:
                    return

    def cpu_seconds(self):
        fields = open(f"/proc/{self.pid}/stat").read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def spell(self, seconds):
        cpu, sent, start = self.cpu_seconds(), self.bytes, time.monotonic()
        self.pump(seconds)
        wall = time.monotonic() - start
        return self.cpu_seconds() - cpu, self.bytes - sent, wall

    def end(self):
        os.write(self.fd, ALT_X)
        self.pump(1)
        os.waitpid(self.pid, 0)


def report(what, spell):
    cpu, sent, wall = spell
    print(f"{what:<40} CPU {cpu:.2f} s in {wall:.1f} s ({100 * cpu / wall:.2f} % of a core), {sent} bytes")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("corvale", nargs="?", default=os.path.join(ROOT, "build", "release", "simulator", "corvale"))
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    plain = Run([args.corvale])
    plain.pump(2)
    report("no scenario", plain.spell(args.seconds))
    plain.end()
    run = Run([args.corvale, "--scenario", SCENARIO, "--speed", "60"])
    run.pump(2)
    report("scenario at speed 60, no key", run.spell(args.seconds))
    os.write(run.fd, ALT_P)
    run.pump(1)
    report("scenario frozen (Alt-P), no key", run.spell(args.seconds))
    run.end()


if __name__ == "__main__":
    main()
