#!/usr/bin/env python3
"""The whole program against a baseline that only writes the same bytes.

Plays a piped session of attacks (with many redrawn screens) to its end, output to a file, several times;
each time the baseline writes that very output with the same flushes. Prints
the medians of wall time and peak memory, their ratios, and from strace the
write calls and processes started. Usage: process_bench.py BUILD-DIR [RUNS]
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def run(command, stdin_path, stdout_path, work):
    """Runs one command; returns (wall seconds, peak resident KiB, exit status).

    GNU time reports the peak: a child forked from this Python process would
    carry Python's own peak over its exec, while time itself is tiny.
    """
    peak_file = os.path.join(work, "peak")
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", peak_file] + command,
                                 stdin=stdin, stdout=stdout)
        wall = time.perf_counter() - start
    return wall, int(open(peak_file).read().split()[-1]), status


def strace_counts(command, stdin_path, work):
    """Counts write calls and process starts with strace -f -c, and the lines
    plus clears of that same run's output (chance makes each run differ)."""
    summary = os.path.join(work, "strace.txt")
    traced_out = os.path.join(work, "traced.out")
    with open(stdin_path, "rb") as stdin, open(traced_out, "wb") as out:
        subprocess.run(["strace", "-f", "-c", "-o", summary] + command,
                       stdin=stdin, stdout=out, check=True)
    counts = {}
    for line in open(summary):
        fields = line.split()
        if len(fields) >= 5 and fields[-1] in ("write", "clone", "clone3", "fork",
                                               "vfork", "execve"):
            counts[fields[-1]] = int(fields[3])
    output = open(traced_out, "rb").read()
    counts["pieces"] = output.count(b"\n") + output.count(b"\f")
    return counts


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    arena = os.path.join(build, "arena")
    baseline = os.path.join(build, "bench", "arena_baseline")
    with tempfile.TemporaryDirectory() as work:
        session = os.path.join(work, "session")
        with open(session, "w") as f:
            # Attacks until the game ends, each after a run of commands that are
            # not on the menu, so that the game draws its status screen often.
            f.write("Hero\n1\n" + ("5\n" * 30 + "1\n") * 3000)
        game_out = os.path.join(work, "game.out")
        base_out = os.path.join(work, "baseline.out")
        times, peaks, base_times, base_peaks = [], [], [], []
        for _ in range(runs):
            wall, peak, status = run([arena], session, game_out, work)
            if status != 0:
                sys.exit(f"arena exited with {status}")
            times.append(wall)
            peaks.append(peak)
            wall, peak, _ = run([baseline, game_out], session, base_out, work)
            base_times.append(wall)
            base_peaks.append(peak)
            if open(game_out, "rb").read() != open(base_out, "rb").read():
                sys.exit("the baseline did not write the same bytes")
        output = open(game_out, "rb").read()
        ending = ("victory" if b"Congratulations" in output else
                  "defeat" if b"GAME OVER" in output else "end of input")
        lines = output.count(b"\n")
        clears = output.count(b"\f")
        game_calls = strace_counts([arena], session, work)
        base_calls = strace_counts([baseline, game_out], session, work)

    def row(name, game, base, unit):
        print(f"| {name:<22} | {game:>12.3f} | {base:>12.3f} | {game / base:>6.2f}x | {unit}")

    print(f"session: {runs} runs, last one ended in {ending}, {len(output)} bytes, "
          f"{lines} lines, {clears} clears")
    print(f"| {'median':<22} | {'arena':>12} | {'baseline':>12} | {'ratio':>7} |")
    row("wall time (ms)", statistics.median(times) * 1000,
        statistics.median(base_times) * 1000, "target 1.5x")
    row("peak memory (KiB)", statistics.median(peaks), statistics.median(base_peaks),
        "target 1.2x")
    starts = sum(game_calls.get(c, 0) for c in ("clone", "clone3", "fork", "vfork"))
    print(f"write calls: arena {game_calls.get('write', 0)} for {game_calls['pieces']} lines "
          f"plus clears; baseline {base_calls.get('write', 0)} for {base_calls['pieces']}")
    print(f"processes started by arena: {starts} (execve calls: {game_calls.get('execve', 0)},"
          f" the program itself)")
    # The name prompt is written before the name is read: one write more than lines.
    if starts != 0 or game_calls.get("write", 0) > game_calls["pieces"] + 1:
        sys.exit("arena started a process or wrote more than once per line")


if __name__ == "__main__":
    main()
