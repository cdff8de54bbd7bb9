#!/usr/bin/env python3
"""Measures the console on a pseudo-terminal of 80x25.

Runs the real program on a new pseudo-terminal, follows everything it writes
with a small terminal model of its own (cursor, foreground colour, blink and
the 25x80 cells), answers its start-up queries as a terminal would, and
reports:

  - start-up time: from the fork to the moment the terminal first shows the
    complete main screen (the screen it then keeps), over several starts,
    beside the same time for the first byte of /bin/echo;
  - CPU seconds (all threads) and bytes written during a static screen;
  - bytes written for one F6 press (intake temperature up), against the
    least that absolute cursor moves allow for the cells that changed (see
    `least_bytes`; the renderer also moves relatively and erases, and so
    sends fewer);
  - the delay from writing a key's bytes to the arrival of the last changed
    cell, over 200 presses alternating F6 and F5 so that the screen really
    changes each time; each press waits for its whole effect first; and
    the CPU time those presses cost, per press;
  - peak resident memory of the process, after the key presses; the run
    then ends with Alt-X, which must give the exit line and status 0.

Timing figures include this script's own reading loop (tens of
microseconds). Use a Release build: `--build` installs missing build tools
and configures and builds one in build/release, as scripts/start does.
Takes about 15 s; not part of the tests.

Usage: bench/measure_terminal.py [path/to/corvale] [--build] [--seconds N]
       [--presses N] [--starts N] [--sync] [--kitty]

With --sync the terminal says it has synchronized updates (each frame then
carries 16 bytes of markers, not counted in the least possible); with
--kitty it answers the keyboard-protocol query.
"""
import argparse
import fcntl
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

ROWS, COLS = 25, 80
F5, F6, ALT_X = b"\x1b[15~", b"\x1b[17~", b"\x1bx"
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
RELEASE_DIR = os.path.join(ROOT, "build", "release")
DEFAULT_FG = 39
BLANK = (" ", DEFAULT_FG, False)  # character, SGR foreground number, blink


class TerminalModel:
    """The part of a terminal the program relies on: absolute and relative
    cursor moves, foreground colour and blink, erases, line ends and
    wrapping. A blank that does not blink is kept as BLANK whatever its
    foreground, which it does not show. Private modes, queries and other
    sequences are consumed and ignored."""

    def __init__(self):
        self.cells = [[BLANK] * COLS for _ in range(ROWS)]
        self.row, self.col = 1, 1  # 1-based
        self.wrap_pending = False
        self.fg, self.blink = DEFAULT_FG, False
        self.state, self.seq = "ground", b""

    def snapshot(self):
        return tuple(tuple(r) for r in self.cells)

    def row_text(self, row):
        return "".join(c[0] for c in self.cells[row - 1])

    def feed(self, data):
        for b in data:
            if self.state == "ground":
                self.ground(b)
            elif self.state == "escape":
                self.state = {0x5B: "csi", 0x28: "charset", 0x29: "charset"}.get(b, "ground")
                self.seq = b""
            elif self.state == "charset":
                self.state = "ground"
            elif 0x40 <= b <= 0x7E:
                self.csi(self.seq, chr(b))
                self.state = "ground"
            else:
                self.seq += bytes([b])

    def ground(self, b):
        if b == 0x1B:
            self.state = "escape"
        elif b == 0x0D:
            self.col, self.wrap_pending = 1, False
        elif b == 0x0A:
            self.line_feed()
        elif b == 0x08:
            self.col, self.wrap_pending = max(1, self.col - 1), False
        elif 0x20 <= b <= 0x7E:
            self.put(chr(b))

    def put(self, ch):
        if self.wrap_pending:
            self.col, self.wrap_pending = 1, False
            self.line_feed()
        self.cells[self.row - 1][self.col - 1] = BLANK if ch == " " and not self.blink else (ch, self.fg, self.blink)
        if self.col == COLS:
            self.wrap_pending = True
        else:
            self.col += 1

    def line_feed(self):
        self.wrap_pending = False
        if self.row < ROWS:
            self.row += 1
        else:
            self.cells = self.cells[1:] + [[BLANK] * COLS]

    def csi(self, seq, final):
        text = seq.decode("latin-1")
        is_private = text[:1] in ("<", "=", ">", "?")
        if is_private or any(0x20 <= ord(c) <= 0x2F for c in text):
            return  # private modes, queries, keyboard protocols
        params = [int(p) if p.isdigit() else 0 for p in text.split(";")] if text else []
        first = params[0] if params else 0
        count = max(first, 1)
        moves = {"A": (-count, 0), "B": (count, 0), "C": (0, count), "D": (0, -count)}
        if final in "Hf":
            row = params[0] if len(params) > 0 and params[0] else 1
            col = params[1] if len(params) > 1 and params[1] else 1
            self.row, self.col = min(row, ROWS), min(col, COLS)
            self.wrap_pending = False
        elif final in moves:
            self.row = min(max(self.row + moves[final][0], 1), ROWS)
            self.col = min(max(self.col + moves[final][1], 1), COLS)
            self.wrap_pending = False
        elif final == "G":
            self.col, self.wrap_pending = min(count, COLS), False
        elif final == "d":
            self.row, self.wrap_pending = min(count, ROWS), False
        elif final == "X":
            line = self.cells[self.row - 1]
            for c in range(self.col, min(self.col + count - 1, COLS) + 1):
                line[c - 1] = BLANK
        elif final == "J" and first == 2:
            self.cells = [[BLANK] * COLS for _ in range(ROWS)]
        elif final == "J" and first == 0:
            line = self.cells[self.row - 1]
            for c in range(self.col, COLS + 1):
                line[c - 1] = BLANK
            for r in range(self.row, ROWS):
                self.cells[r] = [BLANK] * COLS
        elif final == "K":
            line = self.cells[self.row - 1]
            lo, hi = {0: (self.col, COLS), 1: (1, self.col), 2: (1, COLS)}.get(first, (1, 0))
            for c in range(lo, hi + 1):
                line[c - 1] = BLANK
        elif final == "m":
            self.sgr(params or [0])

    def sgr(self, params):
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                self.fg, self.blink = DEFAULT_FG, False
            elif 30 <= p <= 37 or 90 <= p <= 97 or p == 39:
                self.fg = p
            elif p == 5:
                self.blink = True
            elif p == 25:
                self.blink = False
            elif p in (38, 48):
                i += 2 if params[i + 1:i + 2] == [5] else 4
            i += 1


def cup_bytes(row, col):
    """Shortest absolute cursor move: CSI row ; col H, a parameter of 1 left out."""
    return 3 + (len(str(row)) if row > 1 else 0) + (1 + len(str(col)) if col > 1 else 0)


def sgr_bytes(old, new):
    """Shortest colour change from (fg, blink) `old` to `new` without a reset:
    the foreground number where it differs, 5 or 25 where the blink differs."""
    params = []
    if old[0] != new[0]:
        params.append(str(new[0]))
    if old[1] != new[1]:
        params.append("5" if new[1] else "25")
    return 3 + len(";".join(params)) if params else 0


def least_bytes(before, cursor, attr, after):
    """The fewest bytes that bring a terminal from the cells `before` (cursor
    at `cursor`, None when unknown, colour `attr` in force) to `after`.

    Counted as: the changed cells of each row in runs, left to right and top
    to bottom; for each run a shortest absolute cursor move (none when the
    cursor already stands at its start), a shortest colour change before
    every cell whose colour differs from the one in force, and one byte per
    character. A gap of unchanged cells between two runs of a row is
    rewritten instead of moved over where that costs fewer bytes (decided
    run by run). The background is black throughout and never sent."""
    total = 0
    for r in range(ROWS):
        row = after[r]
        last = None  # 0-based column of the last cell written in this row
        for c in (c for c in range(COLS) if before[r][c] != row[c]):
            if last is None:
                total += cup_bytes(r + 1, c + 1) if cursor != (r + 1, c + 1) else 0
            elif c > last + 1:
                rewrite, rewrite_attr = cells_bytes(row[last + 1:c], attr)
                move = cup_bytes(r + 1, c + 1)
                total += min(rewrite, move)
                attr = rewrite_attr if rewrite < move else attr
            written, attr = cells_bytes(row[c:c + 1], attr)
            total += written
            last = c
            cursor = (r + 1, c + 2) if c + 1 < COLS else None
    return total


def cells_bytes(cells, attr):
    """Bytes that write `cells` with colour `attr` in force, and the colour
    in force after them."""
    total = 0
    for cell in cells:
        total += sgr_bytes(attr, cell[1:]) + 1
        attr = cell[1:]
    return total, attr


class Session:
    """The program on a pseudo-terminal of 25x80, with the terminal model
    fed by everything it writes."""

    def __init__(self, binary, sync, kitty):
        self.started = time.monotonic()
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                for sig in (signal.SIGPIPE, signal.SIGXFSZ):  # ignored by Python, kept across exec
                    signal.signal(sig, signal.SIG_DFL)
                os.environ["TERM"] = "xterm-256color"
                os.execv(binary, [binary])
            finally:
                os._exit(127)
        os.close(slave)
        self.master, self.pid, self.sync, self.kitty = master, pid, sync, kitty
        self.model = TerminalModel()
        self.received = 0
        self.tail = b""
        self.status = None  # exit status once ended

    def answer(self, data):
        """Answers each query once, in the order asked, also when its bytes
        came split over two reads."""
        seen = self.tail + data
        queries = []
        for query, reply in self.replies():
            at = seen.find(query, max(0, len(self.tail) - len(query) + 1))
            while at >= 0:
                queries.append((at, reply))
                at = seen.find(query, at + 1)
        for _, reply in sorted(queries):
            os.write(self.master, reply)
        self.tail = seen[-16:]

    def replies(self):
        yield b"\x1b[?2026$p", b"\x1b[?2026;2$y" if self.sync else b"\x1b[?2026;0$y"
        if self.kitty:
            yield b"\x1b[?u", b"\x1b[?0u"
        yield b"\x1b[c", b"\x1b[?62;22c"

    def read(self, timeout):
        """Takes in what arrives within `timeout` seconds; b"" for nothing."""
        r, _, _ = select.select([self.master], [], [], timeout)
        if not r:
            return b""
        try:
            data = os.read(self.master, 65536)
        except OSError:
            data = b""
        if not data:  # the program's side is closed: it has ended or is ending
            self.reap(block=False)
            time.sleep(0.01)
            return b""
        self.received += len(data)
        self.model.feed(data)
        self.answer(data)
        return data

    def quiet(self, quiet_s, limit_s=10.0):
        """Reads until nothing has come for `quiet_s`; False at the limit."""
        end = time.monotonic() + limit_s
        last = time.monotonic()
        while time.monotonic() < end and self.status is None:
            if self.read(0.01):
                last = time.monotonic()
            elif time.monotonic() - last >= quiet_s:
                return True
        return False

    def until(self, screen, limit_s=5.0):
        """Reads until the terminal shows `screen`; the time it first did."""
        end = time.monotonic() + limit_s
        while self.model.snapshot() != screen:
            if time.monotonic() > end or self.status is not None:
                return None
            self.read(0.5)
        return time.monotonic()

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

    def reap(self, block):
        if self.status is None:
            pid, status = os.waitpid(self.pid, 0 if block else os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)

    def end_with_alt_x(self, limit_s=5.0):
        """Alt-X, then reads until the process has ended; its exit status."""
        os.write(self.master, ALT_X)
        end = time.monotonic() + limit_s
        while self.status is None and time.monotonic() < end:
            self.read(0.05)
            self.reap(block=False)
        if self.status is None:
            sys.exit("the program did not end on Alt-X")
        return self.status

    def close(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGTERM)
            self.reap(block=True)
        os.close(self.master)


def start_up(binary, args):
    """Starts the main session; returns it, the complete main screen, the
    time to its first showing in seconds and the bytes that brought it."""
    s = Session(binary, args.sync, args.kitty)
    shown = []  # (time, screen) after every read
    end = time.monotonic() + 10
    last = time.monotonic()
    while time.monotonic() - last < 0.7:
        if time.monotonic() > end or s.status is not None:
            sys.exit("the screen never settled")
        if s.read(0.01):
            last = time.monotonic()
            shown.append((last, s.model.snapshot(), s.received))
    if not shown or "CORVALE NUCLEAR POWER STATION" not in s.model.row_text(1):
        sys.exit("no main screen")
    screen = shown[-1][1]
    first = next(i for i, (_, snap, _) in enumerate(shown) if snap == screen)
    return s, screen, shown[first][0] - s.started, shown[first][2]


def more_starts(binary, args, screen):
    """Start-up times of further sessions, each ended with Alt-X."""
    times = []
    for _ in range(args.starts - 1):
        s = Session(binary, args.sync, args.kitty)
        try:
            shown_at = s.until(screen)
            if shown_at is None:
                sys.exit("a later start never showed the main screen")
            times.append(shown_at - s.started)
            s.end_with_alt_x()
        finally:
            s.close()
    return times


def exec_cost_ms(count):
    """Time from the fork to the first byte of /bin/echo on a pseudo-terminal
    made the same way: what the start-up time owes to this script, the
    kernel and the dynamic loader rather than to the program."""
    times = []
    for _ in range(count):
        s = Session("/bin/echo", False, False)
        try:
            while not s.read(1.0):
                if s.status is not None or time.monotonic() - s.started > 5:
                    sys.exit("/bin/echo wrote nothing")
            times.append((time.monotonic() - s.started) * 1000)
        finally:
            s.close()
    return statistics.median(times)


def static_screen(s, seconds):
    cpu0, bytes0, t0 = s.cpu_s(), s.received, time.monotonic()
    while time.monotonic() - t0 < seconds:
        s.read(0.1)
    return s.cpu_s() - cpu0, s.received - bytes0


def one_press(s, key):
    """One key pressed and its whole effect awaited; the bytes it brought,
    the least possible for them, and the screen it left."""
    before, cursor = s.model.snapshot(), None if s.model.wrap_pending else (s.model.row, s.model.col)
    attr, received = (s.model.fg, s.model.blink), s.received
    os.write(s.master, key)
    if not s.quiet(0.3):
        sys.exit("the screen did not settle after a key")
    after = s.model.snapshot()
    if after == before:
        sys.exit("a key changed nothing on the screen")
    return s.received - received, least_bytes(before, cursor, attr, after), after


def key_presses(s, count, targets):
    """`count` presses alternating F6 and F5, each sent when the last one's
    screen has arrived; delays in ms and bytes per key."""
    delays, sizes = [], {F6: [], F5: []}
    cpu0 = s.cpu_s()
    for i in range(count):
        key = F6 if i % 2 == 0 else F5
        received = s.received
        sent = time.monotonic()
        os.write(s.master, key)
        arrived = s.until(targets[key])
        if arrived is None:
            sys.exit("a key's change never arrived")
        delays.append((arrived - sent) * 1000)
        sizes[key].append(s.received - received)
    return delays, sizes, (s.cpu_s() - cpu0) / count


def peak_resident_kib(pid):
    """The kernel's high-water mark of the process's resident set. (The
    maximum that wait4 reports for a child is no use here: it also counts
    the memory of this script, which the child had between fork and exec.)"""
    with open(f"/proc/{pid}/status") as f:
        return int(next(line.split()[1] for line in f if line.startswith("VmHWM:")))


def build_release():
    subprocess.run([os.path.join(ROOT, "scripts", "setup-deps")], check=True)
    subprocess.run(["cmake", "-S", ROOT, "-B", RELEASE_DIR, "-DCMAKE_BUILD_TYPE=Release",
                    "-DCORVALE_TESTS=OFF", "-DCORVALE_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", RELEASE_DIR, "--target", "corvale", "-j", str(os.cpu_count() or 1)],
                   check=True, stdout=subprocess.DEVNULL)


def build_type(binary):
    cache = os.path.join(os.path.dirname(os.path.dirname(binary)), "CMakeCache.txt")
    try:
        with open(cache) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return "unknown build type"


def spread(values, unit, digits):
    return f"median {statistics.median(values):.{digits}f} {unit}, worst {max(values):.{digits}f} {unit}"


def span(values):
    return f"{min(values)}" if min(values) == max(values) else f"{min(values)} to {max(values)}"


def main():
    ap = argparse.ArgumentParser(description="Figures of the console on a pseudo-terminal.")
    ap.add_argument("binary", nargs="?", default=os.path.join(RELEASE_DIR, "simulator", "corvale"))
    ap.add_argument("--build", action="store_true", help="build a Release binary in build/release first")
    ap.add_argument("--seconds", type=float, default=10.0, help="length of the static screen")
    ap.add_argument("--presses", type=int, default=200, help="key presses for the delay")
    ap.add_argument("--starts", type=int, default=5, help="starts for the start-up time")
    ap.add_argument("--sync", action="store_true")
    ap.add_argument("--kitty", action="store_true")
    args = ap.parse_args()
    if args.build:
        build_release()
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"no program at {binary}: run scripts/start, or this script with --build")
    args.starts = max(args.starts, 1)
    args.presses = max(args.presses, 2)

    s, design, startup_s, startup_bytes = start_up(binary, args)
    try:
        static_cpu_s, static_bytes = static_screen(s, args.seconds)
        f6_bytes, f6_least, raised = one_press(s, F6)
        _, _, back = one_press(s, F5)
        if back != design:
            sys.exit("F6 then F5 did not bring the design screen back")
        delays, sizes, cpu_per_key_s = key_presses(s, args.presses, {F6: raised, F5: design})
        peak_kib = peak_resident_kib(s.pid)
        status = s.end_with_alt_x()
        # The shell's prompt line below the page has scrolled it up by one.
        if not s.model.row_text(ROWS - 1).startswith("Program ended.") or status != 0:
            sys.exit(f"the run did not end with the exit line (status {status})")
    finally:
        s.close()
    starts = [startup_s] + more_starts(binary, args, design)

    print(f"{binary} ({build_type(binary)}), 80x25 pseudo-terminal"
          f"{', synchronized updates' if args.sync else ''}{', keyboard protocol' if args.kitty else ''}\n")
    print("| figure | value |")
    print("|---|---|")
    print(f"| start-up to the first complete screen ({len(starts)} start{'s' if len(starts) > 1 else ''}) | {spread([t * 1000 for t in starts], 'ms', 1)} |")
    print(f"| the same for the first byte of /bin/echo | median {exec_cost_ms(len(starts)):.1f} ms |")
    print(f"| bytes written up to the first complete screen | {startup_bytes} |")
    print(f"| CPU during {args.seconds:g} s of a static screen | {static_cpu_s:.6f} s |")
    print(f"| bytes written during those {args.seconds:g} s | {static_bytes} |")
    print(f"| bytes for one F6 press (least with absolute moves) | {f6_bytes} ({f6_least}) |")
    print(f"| bytes per press over {len(delays)} presses, F6 / F5 | {span(sizes[F6])} / {span(sizes[F5])} |")
    print(f"| key bytes to the last changed cell ({len(delays)} presses) | {spread(delays, 'ms', 2)} |")
    print(f"| CPU per key press | {cpu_per_key_s * 1e6:.0f} us |")
    print(f"| peak resident memory | {peak_kib / 1024:.1f} MiB |")


if __name__ == "__main__":
    main()
