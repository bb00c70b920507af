#!/usr/bin/env python3
"""What one victory game costs the real program, against the floor.

Plays the seeded game 253 with a fixed list of answers (a special attack and
a normal attack in turn), which the hero wins in all five stages: the same
game, byte for byte, on every machine. The floor is arena_baseline
--one-write, a C program that writes that very output in a single write.

Prints, for the game and the floor:
  - the instructions of the whole process and of main alone, counted by
    callgrind (where valgrind is installed); the difference is the start:
    the dynamic loader, the C library and the static constructors; and the
    game's whole instructions once more with its output on a pseudo-terminal,
    where every byte is checked before it is shown;
  - the wall time of a batch of games, each started afresh, paired with a
    batch of the floor's runs right before or after it (the order turns
    from one pair to the next); the median of the pairs' ratios.

Usage: cost_bench.py BUILD-DIR [OTHER-BUILD-DIR] [--runs N] [--games N]
A second build (the same program at another commit) is measured in the very
same runs, so that its figures and this build's can be set side by side.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SEED = "253"
SESSION = "Hero\n1\n" + "2\n1\n" * 400


def instructions(command, stdin_path, work, only_main):
    """The instructions that callgrind counts for one run of command."""
    log = os.path.join(work, "callgrind.log")
    options = ["--tool=callgrind", "--callgrind-out-file=/dev/null", f"--log-file={log}"]
    if only_main:
        options.append("--toggle-collect=main")
    with open(stdin_path, "rb") as stdin:
        subprocess.run(["valgrind"] + options + command, stdin=stdin,
                       stdout=subprocess.DEVNULL, check=True)
    found = re.search(r"Collected : (\d+)", open(log).read())
    if not found:
        sys.exit(f"callgrind counted nothing for {command[0]}")
    return int(found.group(1))


def on_terminal(command, stdin_path):
    """Runs command with its output on a pseudo-terminal (its input stays the
    session file, so that no pause waits); what the terminal was sent."""
    reader, terminal = os.openpty()
    with open(stdin_path, "rb") as stdin:
        child = subprocess.Popen(command, stdin=stdin, stdout=terminal)
    os.close(terminal)
    shown = bytearray()
    while True:
        try:
            chunk = os.read(reader, 65536)
        except OSError:  # EIO: the last writer has gone.
            break
        if not chunk:
            break
        shown += chunk
    os.close(reader)
    if child.wait() != 0:
        sys.exit(f"{command[0]} failed on a terminal")
    return bytes(shown)


def terminal_instructions(command, stdin_path, work):
    """The instructions of one run of command with its output on a terminal."""
    log = os.path.join(work, "callgrind-terminal.log")
    on_terminal(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                 f"--log-file={log}"] + command, stdin_path)
    found = re.search(r"Collected : (\d+)", open(log).read())
    if not found:
        sys.exit(f"callgrind counted nothing for {command[0]} on a terminal")
    return int(found.group(1))


def batch_time(repeat, games, command, stdin_path, work):
    """Seconds that games runs of command take, one after another."""
    out = os.path.join(work, "batch.out")
    result = subprocess.run([repeat, str(games), stdin_path, out] + command,
                            capture_output=True, text=True, check=True)
    return float(result.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("other", nargs="?")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--games", type=int, default=30)
    args = parser.parse_args()
    builds = [args.build] + ([args.other] if args.other else [])
    repeat = os.path.join(args.build, "bench", "arena_repeat")
    floor_program = os.path.join(args.build, "bench", "arena_baseline")

    with tempfile.TemporaryDirectory() as work:
        session = os.path.join(work, "session")
        with open(session, "w") as f:
            f.write(SESSION)
        recording = os.path.join(work, "game.out")
        programs = {}
        for build in builds:
            command = [os.path.join(build, "arena"), "--seed", SEED]
            with open(session, "rb") as stdin:
                output = subprocess.run(command, stdin=stdin, capture_output=True,
                                        check=True).stdout
            if b"Congratulations" not in output:
                sys.exit(f"{build}: the seeded game was no victory")
            if build == args.build:
                with open(recording, "wb") as f:
                    f.write(output)
            elif output != open(recording, "rb").read():
                sys.exit(f"{build}: the game wrote other bytes than {args.build}")
            programs[f"arena {build}"] = command
        games = list(programs)
        shown = {on_terminal(programs[name], session) for name in games}
        if len(shown) != 1:
            sys.exit("the builds showed other bytes on a terminal")
        programs["floor (one write)"] = [floor_program, "--one-write", recording]
        floor_out = os.path.join(work, "floor.out")
        batch_time(repeat, 1, programs["floor (one write)"], session, work)
        shutil.copy(os.path.join(work, "batch.out"), floor_out)
        if open(floor_out, "rb").read() != open(recording, "rb").read():
            sys.exit("the floor did not write the same bytes")

        output = open(recording, "rb").read()
        lines, clears = output.count(b"\n"), output.count(b"\f")
        print(f"one victory game (seed {SEED}): {len(output)} bytes, {lines} lines, "
              f"{clears} clears")

        width = max(len(name) for name in programs)
        if shutil.which("valgrind"):
            # On a terminal every byte is checked before it is shown, and the
            # screen is kept; the floor writes the same either way.
            print(f"| {'instructions':<{width}} | {'whole':>10} | {'main':>10} | {'start':>10} "
                  f"| {'terminal':>10} |")
            for name, command in programs.items():
                whole = instructions(command, session, work, False)
                in_main = instructions(command, session, work, True)
                terminal = (f"{terminal_instructions(command, session, work):,}"
                            if name in games else "")
                print(f"| {name:<{width}} | {whole:>10,} | {in_main:>10,} | "
                      f"{whole - in_main:>10,} | {terminal:>10} |")
        else:
            print("instructions: valgrind is not installed")

        names = list(programs)
        floor_name = names[-1]
        times = {name: [] for name in names}
        ratios = {name: [] for name in names[:-1]}
        for run in range(args.runs):
            order = names if run % 2 == 0 else list(reversed(names))
            pair = {name: batch_time(repeat, args.games, programs[name], session, work)
                    for name in order}
            for name in names:
                times[name].append(pair[name] / args.games)
            for name in ratios:
                ratios[name].append(pair[name] / pair[floor_name])
        print(f"wall time: {args.runs} paired runs of {args.games} games each")
        print(f"| {'median':<{width}} | {'ms a game':>10} | {'ratio':>10} |")
        for name in names:
            ratio = statistics.median(ratios[name]) if name in ratios else 1.0
            print(f"| {name:<{width}} | {statistics.median(times[name]) * 1000:>10.3f} "
                  f"| {ratio:>9.2f}x |")
        print("aims: at most 1,000,000 instructions and 1.3x the floor's wall time")


if __name__ == "__main__":
    main()
