#!/usr/bin/env python3
"""The whole program against a baseline that only writes the same bytes.

Plays a piped session of attacks (with many redrawn screens) to its end,
output to a file, several times, as the seeded game 1, so that every run and
every machine plays the same game; each time the baseline, a minimal C program,
writes that very output one flushed line at a time. Prints the medians of
wall time and peak memory, their ratios, and from strace the waits, the write
calls and the processes started. Usage: process_bench.py BUILD-DIR [RUNS]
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
    """Counts, with strace, the reads of standard input (each one a wait for
    the player), the writes, and the processes started, and the lines plus
    clears of that same run's output (chance makes each run differ)."""
    log = os.path.join(work, "strace.txt")
    traced_out = os.path.join(work, "traced.out")
    with open(stdin_path, "rb") as stdin, open(traced_out, "wb") as out:
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=read,write,execve,fork,vfork,clone,clone3",
                        "-e", "signal=none", "-o", log] + command,
                       stdin=stdin, stdout=out, check=True)
    calls = [re.sub(r"^\d+\s+", "", line) for line in open(log)]
    output = open(traced_out, "rb").read()
    return {
        "waits": sum(line.startswith("read(0,") for line in calls),
        "write": sum(line.startswith("write(1,") for line in calls),
        "execve": sum(line.startswith("execve(") for line in calls),
        "starts": sum(line.startswith(("fork(", "vfork(", "clone(", "clone3(")) for line in calls),
        "pieces": output.count(b"\n") + output.count(b"\f"),
        "bytes": len(output),
    }


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/default"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    arena = [os.path.join(build, "arena"), "--seed", "1"]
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
            wall, peak, status = run(arena, session, game_out, work)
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
        game_calls = strace_counts(arena, session, work)
        base_calls = strace_counts([baseline, game_out], session, work)

    def row(name, game, base, unit):
        print(f"| {name:<22} | {game:>12.3f} | {base:>12.3f} | {game / base:>6.2f}x | {unit}")

    print(f"session: {runs} runs, last one ended in {ending}, {len(output)} bytes, "
          f"{lines} lines, {clears} clears")
    print(f"| {'median':<22} | {'arena':>12} | {'baseline':>12} | {'ratio':>7} |")
    row("wall time (ms)", statistics.median(times) * 1000,
        statistics.median(base_times) * 1000, "target 1.2x")
    row("peak memory (KiB)", statistics.median(peaks), statistics.median(base_peaks),
        "(a C program)")
    # Output is held until the game waits or ends, and delivered early only
    # when 64 KiB are held.
    allowed = game_calls["waits"] + 1 + game_calls["bytes"] // (64 * 1024)
    print(f"write calls: arena {game_calls['write']} for {game_calls['pieces']} lines plus clears"
          f" and {game_calls['waits']} waits (allowed {allowed}); baseline {base_calls['write']}")
    print(f"processes started by arena: {game_calls['starts']} (execve calls: "
          f"{game_calls['execve']}, the program itself)")
    if game_calls["starts"] != 0 or game_calls["write"] > allowed:
        sys.exit("arena started a process or wrote more often than it waited")


if __name__ == "__main__":
    main()
