#!/usr/bin/env python3
"""Bytes the console sends per frame, against ncurses drawing the same screens.

Runs the real program on an 80x25 pseudo-terminal (TERM=xterm-256color),
presses a fixed run of about 400 keys (every function key, Alt-1 to Alt-5,
Alt-C, Alt-R, both help pages each left with Space, the intake driven with
F6 to 100 F through both backpressure alarms, the cleanliness lowered with
F7 until the reactor trips, Alt-1 and a help page during the trip, and all
of it back again), and takes everything the program writes after each key
until it has been quiet for a while: that is the key's frame. The bytes go
through a libvterm screen (bench/vterm_pages.c), which gives the screen
after each frame.

The same screens, characters and PC colours, are then drawn one by one by a
small ncurses program (bench/ncurses_replay.c: a colour pair per foreground
on black, A_BLINK, raw, nonl, leaveok, the cursor hidden, one refresh per
frame) on a pseudo-terminal of its own with TERM=xterm-256color, counting
the bytes ncurses writes for each. A blank that does not blink shows no
foreground, so ncurses is given every such blank in light grey, the colour
of its background, and spends nothing on foregrounds that no one sees. The
ncurses bytes are read back through libvterm too, as a check that both
draw the same screens.

The start-up frame counts everything either side writes up to its first
screen (the program's terminal set-up and queries, ncurses' initialisation).
The program's queries are answered as a terminal without synchronized
updates would answer them (device attributes; mode 2026 not recognised), so
its frames carry no synchronization markers; with --sync the terminal says
it has them, and each frame then carries their 16 bytes.

Prints a table per frame group (program bytes, ncurses bytes, ratio, the
group's worst frame), the worst frame ratio and the total ratio. Needs a C
compiler and the Debian packages libvterm-dev and libncurses-dev; the two
helpers are built here, in a temporary folder. Takes about a minute; not
part of the tests.

Usage: bench/compare_ncurses.py [path/to/corvale] [--build] [--sync] [--frames]
"""
import argparse
import fcntl
import os
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure_terminal  # noqa: E402  (the program's session on a pseudo-terminal)

ROWS, COLS = 25, 80
BENCH = os.path.dirname(os.path.abspath(__file__))
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]  # its own inverse

KEYS = {
    "F1": b"\x1bOP", "F2": b"\x1bOQ", "F3": b"\x1bOR", "F4": b"\x1bOS",
    "F5": b"\x1b[15~", "F6": b"\x1b[17~", "F7": b"\x1b[18~", "F8": b"\x1b[19~",
    "F9": b"\x1b[20~", "F10": b"\x1b[21~",
    "Alt-1": b"\x1b1", "Alt-2": b"\x1b2", "Alt-3": b"\x1b3", "Alt-4": b"\x1b4", "Alt-5": b"\x1b5",
    "Alt-C": b"\x1bc", "Alt-H": b"\x1bh", "Alt-J": b"\x1bj", "Alt-R": b"\x1br", "Space": b" ",
}
GROUP_ORDER = ["start-up"] + [f"F{n}" for n in range(1, 11)] + [f"Alt-{n}" for n in range(1, 6)] + [
    "Alt-R", "Alt-C", "help page Alt-H", "help page Alt-J", "return (Space)", "Alt-1 during the trip"]

FIRST_BYTE_S = 0.5  # a key that changes nothing
QUIET_S = 0.08      # the end of a key's frame


def build_helpers(folder):
    helpers = {}
    for name, lib in (("vterm_pages", "-lvterm"), ("ncurses_replay", "-lncurses")):
        out = os.path.join(folder, name)
        cmd = ["cc", "-O2", "-Wall", "-o", out, os.path.join(BENCH, name + ".c"), lib]
        if subprocess.run(cmd).returncode != 0:
            sys.exit(f"cannot build {name}: install the Debian packages libvterm-dev and libncurses-dev")
        helpers[name] = out
    return helpers


class Screens:
    """A libvterm screen fed frame by frame; the screen after each."""

    def __init__(self, helper):
        self.proc = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def after(self, data):
        self.proc.stdin.write(struct.pack("<I", len(data)) + data)
        self.proc.stdin.flush()
        line = self.proc.stdout.readline().strip()
        cells = []
        for i in range(ROWS * COLS):
            ch, fg, bg, blink = bytes.fromhex(line[8 * i:8 * i + 8].decode())
            cells.append((chr(ch) if ch else " ", fg, bg, bool(blink)))
        return cells

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


BLANK_COLOURINGS = ("light grey", "as on their left")


def page_of(screen, blanks):
    """The screen as the 2000 cells of a page: character and PC attribute.
    A blank that does not blink is given light grey, or the colour of the
    nearest cell on its left in the row that shows one (light grey at the
    row's start), which spares colour changes between words."""
    page = bytearray()
    for i, (ch, fg, _, blink) in enumerate(screen):
        if i % COLS == 0:
            left = 0x07
        if ch == " " and not blink:
            attr = 0x07 if blanks == "light grey" else left
        else:
            attr = (ANSI_TO_PC[fg] if fg < 16 else 7) | (0x80 if blink else 0)
            left = attr & 0x0F
        page += bytes([ord(ch) if " " <= ch <= "~" else ord("?"), attr])
    return bytes(page)


def key_run():
    """The keys, each with its frame group; F7 until the trip is open-ended
    (None): it goes on until the trip shows, and F8 takes it back as often."""
    run = [("F2", 3), ("F1", 6), ("F2", 3), ("F4", 5), ("F3", 5), ("F8", 3), ("F7", 3), ("F10", 3), ("F9", 3),
           ("Alt-3", 3), ("Alt-2", 3), ("Alt-4", 3), ("Alt-5", 3), ("Alt-1", 1),
           ("Alt-H", 1), ("Space", 1), ("Alt-J", 1), ("Space", 1), ("Alt-R", 1), ("Alt-C", 1),
           ("F6", 104),  # 48 F to 100 F: both backpressure alarms
           ("Alt-H", 1), ("Space", 1),
           ("F7", None),  # until the reactor trips
           ("Alt-1", 2), ("F5", 2), ("F6", 2), ("Alt-J", 1), ("Space", 1), ("Alt-R", 1),
           ("F8", None),  # as many as F7 took
           ("F5", 104), ("Alt-C", 1), ("Alt-1", 1), ("Alt-R", 1),
           ("Alt-H", 1), ("Space", 1), ("Alt-J", 1), ("Space", 1),
           ("F10", 10), ("F9", 10), ("F4", 8), ("F3", 8), ("F2", 10), ("F1", 10)]
    return run


def shows_trip(screen):
    row = "".join(c[0] for c in screen[21 * COLS:22 * COLS])
    return "SCRAM" in row


def take_frame(s):
    """Everything the program writes until it has been quiet: one frame."""
    data = b""
    end = time.monotonic() + FIRST_BYTE_S
    while time.monotonic() < end and not data:
        data += s.read(0.02)
    last = time.monotonic()
    while time.monotonic() - last < QUIET_S:
        got = s.read(0.01)
        if got:
            data += got
            last = time.monotonic()
    return data


def run_program(binary, sync, screens):
    """(group, key, bytes, screen) for the start-up and every key."""
    s = measure_terminal.Session(binary, sync, False)
    frames = []
    try:
        data = b""
        last = time.monotonic()
        while time.monotonic() - last < 0.7:
            got = s.read(0.01)
            if got:
                data += got
                last = time.monotonic()
        screen = screens.after(data)
        frames.append(("start-up", "start", data, screen))
        in_help = None
        presses_to_trip = 0
        for key, count in key_run():
            n = 0
            while (count is None and key == "F7" and not shows_trip(screen) and n < 60) or \
                    (count is None and key == "F8" and n < presses_to_trip) or (count is not None and n < count):
                os.write(s.master, KEYS[key])
                data = take_frame(s)
                screen = screens.after(data)
                if key in ("Alt-H", "Alt-J"):
                    group, in_help = f"help page {key}", key
                elif in_help and key == "Space":
                    group, in_help = "return (Space)", None
                elif key == "Alt-1" and shows_trip(frames[-1][3]):
                    group = "Alt-1 during the trip"
                else:
                    group = key
                frames.append((group, key, data, screen))
                n += 1
            if key == "F7" and count is None:
                if not shows_trip(screen):
                    sys.exit("the reactor did not trip")
                presses_to_trip = n
        if s.status is not None:
            sys.exit(f"the program ended during the run (status {s.status})")
    finally:
        s.close()
    return frames


def run_ncurses(helper, pages):
    """The bytes ncurses writes for each page, drawn one after the other."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    frames_r, frames_w = os.pipe()
    done_r, done_w = os.pipe()
    os.set_blocking(master, False)
    env = dict(os.environ, TERM="xterm-256color", LINES=str(ROWS), COLUMNS=str(COLS))

    def child_fds():
        os.setsid()
        high = [fcntl.fcntl(fd, fcntl.F_DUPFD, 10) for fd in (frames_r, done_w)]
        os.dup2(high[0], 3)
        os.dup2(high[1], 4)

    proc = subprocess.Popen([helper], stdin=slave, stdout=slave, stderr=slave, env=env, close_fds=False,
                            preexec_fn=child_fds)
    os.close(slave)
    os.close(frames_r)
    os.close(done_w)
    sizes = []
    written = []
    try:
        for page in pages:
            os.write(frames_w, page)
            data = b""
            is_done = False
            while not is_done:
                ready, _, _ = select.select([master, done_r], [], [], 5)
                if not ready:
                    sys.exit("ncurses drew nothing for a frame")
                if done_r in ready:
                    os.read(done_r, 1)
                    is_done = True
                data += drain(master)
            sizes.append(len(data))
            written.append(data)
    finally:
        os.close(frames_w)
        proc.wait(timeout=5)
        drain(master)
        os.close(master)
        os.close(done_r)
    return sizes, written


def drain(fd):
    data = b""
    while True:
        try:
            got = os.read(fd, 65536)
        except (BlockingIOError, OSError):
            return data
        if not got:
            return data
        data += got


def differing_cells(a, b):
    """Cells whose look differs: character, blink, and the foreground of a
    cell that shows one."""
    n = 0
    for x, y in zip(a, b):
        if x[0] != y[0] or x[3] != y[3] or ((x[0] != " " or x[3]) and x[1] != y[1]):
            n += 1
    return n


def ratio(p, n):
    if n == 0:
        return 1.0 if p == 0 else float("inf")
    return p / n


def main():
    ap = argparse.ArgumentParser(description="Bytes per frame against ncurses.")
    ap.add_argument("binary", nargs="?", default=os.path.join(measure_terminal.RELEASE_DIR, "simulator", "corvale"))
    ap.add_argument("--build", action="store_true", help="build a Release binary in build/release first")
    ap.add_argument("--sync", action="store_true", help="the terminal reports synchronized updates")
    ap.add_argument("--frames", action="store_true", help="print every frame's figures too")
    args = ap.parse_args()
    if args.build:
        measure_terminal.build_release()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"no program at {binary}: run scripts/start, or this script with --build")

    with tempfile.TemporaryDirectory() as folder:
        helpers = build_helpers(folder)
        screens = Screens(helpers["vterm_pages"])
        frames = run_program(binary, args.sync, screens)
        screens.close()
        runs = {}
        unequal = set()
        for blanks in BLANK_COLOURINGS:
            runs[blanks] = run_ncurses(helpers["ncurses_replay"], [page_of(f[3], blanks) for f in frames])
            check = Screens(helpers["vterm_pages"])
            unequal |= {i for i, data in enumerate(runs[blanks][1]) if differing_cells(check.after(data), frames[i][3])}
            check.close()
    unpainted = sum(1 for f in frames for c in f[3] if c[2] != 0)
    # Each frame is held against the smaller of the two ncurses figures.
    ncurses_sizes = [min(runs[b][0][i] for b in BLANK_COLOURINGS) for i in range(len(frames))]
    totals = {b: sum(runs[b][0]) for b in BLANK_COLOURINGS}

    groups = {}
    worst = (0.0, None)
    for i, (group, key, data, _) in enumerate(frames):
        p, n = len(data), ncurses_sizes[i]
        g = groups.setdefault(group, [0, 0, 0, 0.0])
        g[0] += 1
        g[1] += p
        g[2] += n
        if p or n:
            g[3] = max(g[3], ratio(p, n))
            if ratio(p, n) > worst[0]:
                worst = (ratio(p, n), i)
        if args.frames:
            print(f"{i:4d} {group:24s} {p:6d} {n:6d}")

    print(f"{binary}, 80x25 pseudo-terminal, TERM=xterm-256color"
          f"{', synchronized updates' if args.sync else ''}; {len(frames) - 1} keys\n")
    print("| frame group | frames | program bytes | ncurses bytes | ratio | worst frame |")
    print("|---|---:|---:|---:|---:|---:|")
    for name in GROUP_ORDER + sorted(set(groups) - set(GROUP_ORDER)):
        if name in groups:
            count, p, n, w = groups[name]
            print(f"| {name} | {count} | {p:,} | {n:,} | {ratio(p, n):.3f} | {w:.3f} |")
    total_p = sum(len(f[2]) for f in frames)
    total_n = sum(ncurses_sizes)
    print(f"| all | {len(frames)} | {total_p:,} | {total_n:,} | {ratio(total_p, total_n):.3f} | {worst[0]:.3f} |")
    w = worst[1]
    print(f"\nworst frame ratio: {worst[0]:.3f} (frame {w}, {frames[w][1]} in {frames[w][0]}: "
          f"{len(frames[w][2])} against {ncurses_sizes[w]} bytes)")
    print(f"total ratio: {ratio(total_p, total_n):.3f} ({total_p:,} against {total_n:,} bytes)")
    print("ncurses in one run with blanks " + ", with blanks ".join(f"{b}: {t:,} bytes" for b, t in totals.items()))
    if unequal:
        print(f"ncurses left {len(unequal)} frame(s) unlike the program's screen: {unequal[:10]}")
    if unpainted:
        print(f"{unpainted} cells of the program's screens are not on black")


if __name__ == "__main__":
    main()
