#!/usr/bin/env python3
"""Runs every `$` command of the user's pages and compares what it prints
with what the page shows.

A page shows a command in a fenced block as a line `$ COMMAND`, followed by
what it prints (standard output and standard error together) up to the next
`$` line or the end of the block. A command followed by `>>>` lines starts
an interpreter: those lines are a session, checked by doctest. A few
commands make a chart or a timing, whose printed text the page does not
show: CHECKED_FOR_SUCCESS lists them, and they need only end with status 0.

Each command runs as written, with bash, without a terminal (standard input
is /dev/null), from the top of a scratch copy of the source tree whose
`build/release` and `build/test` are the build under test and whose PATH
starts with that build's `table/` and `simulator/`; examples/ and doc/ are
copies, so that what a command writes there leaves the source tree alone.

    page_commands.py --build BUILD [PAGE...]            check; each mismatch as a diff
    page_commands.py --build BUILD --update [PAGE...]   write what the commands print into the pages

PAGE is a path from the top of the source tree (default: all of PAGES).
"""

import argparse
import dataclasses
import difflib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

PAGES = ("README.md", "doc/study-tool.md", "examples/README.md")

# (page, command): why only its status is checked.
CHECKED_FOR_SUCCESS = {
    ("README.md", "corvale-table intake_temp_f=29:100:0.5 --plot doc/intake_sweep.svg > /dev/null"): "a chart",
    ("README.md", "corvale-table --series examples/year_intake.csv --change intake_temp_f=2 "
                  "--plot doc/year_plus_2f.png > /dev/null"): "a chart",
    ("README.md", "corvale-table --series examples/year_intake.csv --change intake_temp_f=20 --max-power "
                  "--plot doc/year_plus_20f_max_power.png --plot-figures max_power_level > /dev/null"): "a chart",
    ("README.md", "corvale-table --series examples/month_readings.csv --solve circ_gpm:cond_dt_f "
                  "--solve cleanliness:backpressure --within circ_gpm=250000:350000 --uncertainty backpressure=0.02 "
                  "--plot doc/month_cleanliness.svg --plot-figures cleanliness,circ_gpm > /dev/null"): "a chart",
}

# Folders of the tree that a command may write into: copied, not linked.
COPIED = ("examples", "doc")
TIMEOUT_S = 300


@dataclasses.dataclass
class Command:
    page: str
    line: int            # 1-based line of the `$` line
    text: str            # the command, without "$ "
    expected: list       # the lines the page shows after it
    first: int           # 0-based index of the first output line in the page
    is_session: bool     # an interpreter fed `>>>` lines


def page_commands(page, lines):
    """The `$` commands of a page's fenced blocks, in order."""
    commands = []
    in_block = False
    current = None
    for index, line in enumerate(lines):
        if line.startswith("```"):
            in_block = not in_block
            current = None
            continue
        if not in_block:
            continue
        if line.startswith("$ "):
            current = Command(page, index + 1, line[2:], [], index + 1, False)
            commands.append(current)
        elif current is not None:
            if not current.expected and line.startswith(">>> "):
                current.is_session = True
            current.expected.append(line)
    return commands


def scratch_tree(source, build, into):
    """A copy of the source tree to run commands in, the build under test
    as build/release and build/test."""
    for entry in source.iterdir():
        if entry.name in (".git", "build") or entry.name.startswith("build-"):
            continue
        target = into / entry.name
        if entry.name in COPIED:
            shutil.copytree(entry, target, symlinks=True)
        else:
            target.symlink_to(entry)
    (into / "build").mkdir()
    for name in ("release", "test"):
        (into / "build" / name).symlink_to(build)


def run(command, tree, env, stdin_text=None, suffix=""):
    result = subprocess.run(["bash", "-c", command.text + suffix], cwd=tree, env=env,
                            input=stdin_text, stdin=None if stdin_text is not None else subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=TIMEOUT_S)
    return result.returncode, result.stdout


def check(command, tree, env):
    """None when the command prints what its page shows, else the report."""
    where = "%s:%d: $ %s" % (command.page, command.line, command.text)
    if command.is_session:
        session = tree / "session.txt"
        session.write_text("\n".join(command.expected) + "\n")
        status, output = run(command, tree, env, suffix=" -m doctest " + str(session))
        return None if status == 0 and not output else "%s\n%s" % (where, output)
    status, output = run(command, tree, env)
    if (command.page, command.text) in CHECKED_FOR_SUCCESS:
        return None if status == 0 else "%s\nended with status %d:\n%s" % (where, status, output)
    expected = "".join(line + "\n" for line in command.expected)
    if output == expected:
        return None
    diff = difflib.unified_diff(expected.splitlines(True), output.splitlines(True),
                                "page", "printed", n=2)
    return "%s\n%s" % (where, "".join(diff))


def update(path, commands, tree, env):
    """Writes what each compared command prints into the page; the names
    of those whose text changed."""
    lines = path.read_text().split("\n")
    changed = []
    for command in reversed(commands):
        if command.is_session or (command.page, command.text) in CHECKED_FOR_SUCCESS:
            continue
        _, output = run(command, tree, env)
        printed = output.split("\n")
        if printed and printed[-1] == "":
            printed.pop()
        if printed != command.expected:
            lines[command.first:command.first + len(command.expected)] = printed
            changed.append("%s:%d: $ %s" % (command.page, command.line, command.text))
    path.write_text("\n".join(lines))
    return list(reversed(changed))


def suite_labels_fault(source, build):
    """None when the README's section on the suites names exactly the labels
    ctest knows in this build, else what differs."""
    import re
    text = (source / "README.md").read_text()
    section = text.split("### One suite at a time", 1)[-1].split("\n## ", 1)[0]
    named = set(re.findall(r"`(\w+_tests)`", section))
    listed = subprocess.run(["ctest", "--test-dir", str(build), "--print-labels"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True).stdout
    labels = set(line.strip() for line in listed.split("All Labels:", 1)[-1].splitlines() if line.strip())
    if named == labels:
        return None
    return ("README.md, One suite at a time: names %s; ctest --print-labels lists %s"
            % (", ".join(sorted(named)) or "none", ", ".join(sorted(labels)) or "none"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, type=pathlib.Path, help="the CMake build folder under test")
    parser.add_argument("--source", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parents[2],
                        help="the top of the source tree (default: this file's)")
    parser.add_argument("--update", action="store_true", help="write the printed text into the pages")
    parser.add_argument("pages", nargs="*", default=list(PAGES))
    args = parser.parse_args()
    source = args.source.resolve()
    build = args.build.resolve()
    for program in ("table/corvale-table", "simulator/corvale"):
        if not (build / program).is_file():
            sys.exit("page_commands: %s has no %s: build it first" % (build, program))

    env = dict(os.environ)
    env["PATH"] = os.pathsep.join([str(build / "table"), str(build / "simulator"), env.get("PATH", "")])
    env.pop("PYTHONPATH", None)

    faults = []
    known = set()
    with tempfile.TemporaryDirectory(prefix="corvale_pages_") as scratch:
        tree = pathlib.Path(scratch)
        scratch_tree(source, build, tree)
        for page in args.pages:
            path = source / page
            commands = page_commands(page, path.read_text().split("\n"))
            if not commands:
                faults.append("%s: no $ command found" % page)
            known.update((c.page, c.text) for c in commands)
            if args.update:
                for name in update(path, commands, tree, env):
                    print("updated " + name)
                continue
            for command in commands:
                report = check(command, tree, env)
                if report is not None:
                    faults.append(report)
    if "README.md" in args.pages and shutil.which("ctest"):
        fault = suite_labels_fault(source, build)
        if fault is not None:
            faults.append(fault)
    for page, text in CHECKED_FOR_SUCCESS:
        if page in args.pages and (page, text) not in known:
            faults.append("%s: no longer shows $ %s (listed in CHECKED_FOR_SUCCESS)" % (page, text))
    for fault in faults:
        print(fault, end="" if fault.endswith("\n") else "\n")
        print()
    if not args.update:
        print("%d passed, %d failed" % (sum(len(page_commands(p, (source / p).read_text().split("\n")))
                                            for p in args.pages) - len(faults), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
