#!/usr/bin/env python3
"""What one victory game costs the real program, against the floor.

Plays the seeded game 253 with a fixed list of answers (a special attack and
a normal attack in turn), which the hero wins in all five stages: the same
game, byte for byte, on every machine. It is played twice over, by two
names: an ASCII one, and the longest that the game keeps, 256 bytes of
accented Latin, CJK, emoji and combining marks. The floor is arena_baseline
--one-write, a C program that writes that very output in a single write,
built as a C program is by default, its C library shared. Where the game
carries its C library (a static PIE), arena_baseline_linked_in, the same
program linked as the game is, is measured beside them: the floor that the
game's own start can reach, below the shared floor's.

Prints, for each name, for the game and the floor:
  - the instructions of the whole process and of main alone, counted by
    callgrind (where valgrind is installed); the difference is the start:
    the dynamic loader, the C library and the static constructors; and the
    game's whole instructions once more with its output on a pseudo-terminal,
    where every byte is checked before it is shown;
  - the wall time of a batch of games, each started afresh, paired with a
    batch of the floor's runs right before or after it (the order turns
    from one pair to the next), and the processor time (user and system)
    that the batch's processes used; the quartiles of the pairs' ratios of
    each. The processor time leaves out the time spent waiting for a core,
    so its ratio holds on a busy machine, where the wall time's does not;
  - the load average before and after, and whether the machine was too busy
    for the wall figure to mean much: a load average of at least one
    process for each core this benchmark may run on, wall ratios whose
    quartiles lie more than a tenth of their median apart, or a median wall
    ratio below that of the floor linked as the game is, which no program
    that writes the same bytes can reach.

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
ANSWERS = "1\n" + "2\n1\n" * 400
# The names that play the game: an ASCII one, and one of the game's word
# limit, 256 bytes, of accented Latin, CJK, emoji and combining marks (an A
# with a ring above it, an n with a tilde), which no status screen may
# measure again: three rounds of names and most of a fourth.
MIXED_ROUND = ("Ren\u00e9e\u674e\u5c0f\u9f8d\U0001f409A\u030asaJos\u00e9\u6771\u4eac"
               "\U0001f600n\u0303o\u00c5ngstr\u00f6m\u5c71\u7530\U0001f44dZo\u00eb")
NAMES = {
    "ASCII": "Hero",
    "mixed": MIXED_ROUND * 3 + MIXED_ROUND[:31] + "aa",
}
WORD_LIMIT = 256
LINKED_IN = "floor, C library in"


def output_of(path):
    """The bytes of the file at path."""
    with open(path, "rb") as f:
        return f.read()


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
    """The wall seconds that games runs of command take, one after another,
    and the processor seconds (user and system) that they use."""
    out = os.path.join(work, "batch.out")
    result = subprocess.run([repeat, str(games), stdin_path, out] + command,
                            capture_output=True, text=True, check=True)
    wall, cpu = result.stdout.split()
    return float(wall), float(cpu)


def quartiles(values):
    """The lower quartile, the median and the upper quartile of values."""
    if len(values) == 1:
        return values[0], values[0], values[0]
    return tuple(statistics.quantiles(values, n=4, method="inclusive"))


def carries_c_library(path):
    """Whether the program at path, an ELF file, names no loader: it carries
    its C library (a static executable or a static PIE)."""
    with open(path, "rb") as f:
        header = f.read(64)
        if header[:4] != b"\x7fELF" or header[4] != 2 or header[5] != 1:
            return False  # Not a 64-bit little-endian ELF file, as built here.
        table = int.from_bytes(header[32:40], "little")
        size = int.from_bytes(header[54:56], "little")
        count = int.from_bytes(header[56:58], "little")
        f.seek(table)
        entries = f.read(size * count)
    interpreter = 3  # PT_INTERP
    return all(int.from_bytes(entries[i * size:i * size + 4], "little") != interpreter
               for i in range(count))


def floor_bounds(wall_ratios, games_linked_in):
    """For each game (label, name) of wall_ratios, the median ratio below
    which it cannot go: 1, the shared floor's own, for a game that shares
    its C library as that floor does; for one that carries it, the median
    ratio of the floor linked as it is for the same name, or None when
    there is none to tell."""
    bounds = {}
    for label, name in wall_ratios:
        if name == LINKED_IN:
            continue
        if name not in games_linked_in:
            bounds[(label, name)] = 1.0
        elif (label, LINKED_IN) in wall_ratios:
            bounds[(label, name)] = statistics.median(wall_ratios[(label, LINKED_IN)])
        else:
            bounds[(label, name)] = None
    return bounds


def too_busy(wall_ratios, load_averages, cores, lowest=None):
    """Why the wall-time ratios of a run mean little: a list of reasons,
    empty when they hold. wall_ratios holds, for each program measured
    against the floor, its pairs' ratios; load_averages the machine's
    one-minute load averages around the run; lowest, for a program, the
    median ratio below which it cannot go (floor_bounds), None when it is
    not known; 1, the floor's own, for a program not in it."""
    reasons = []
    busiest = max(load_averages)
    if busiest >= cores:
        reasons.append(f"a load average of {busiest:.2f} on {cores} cores")
    for name, ratios in wall_ratios.items():
        low, median, high = quartiles(ratios)
        if high - low > median / 10:
            reasons.append(f"{name}: wall ratios from {low:.2f}x to {high:.2f}x "
                           f"(the middle half), more than a tenth of their median apart")
        bound = (lowest or {}).get(name, 1.0)
        if bound is not None and median < bound:
            reasons.append(f"{name}: a median wall ratio of {median:.2f}x, below the floor "
                           f"({bound:.2f}x)")
    return reasons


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
    linked_in_floor = os.path.join(args.build, "bench", "arena_baseline_linked_in")
    if not os.path.exists(linked_in_floor):
        linked_in_floor = None
    if len(NAMES["mixed"].encode()) != WORD_LIMIT:
        sys.exit("the mixed name is not as long as the game's word limit")

    with tempfile.TemporaryDirectory() as work:
        # For each name: its session, and the programs measured on it, the
        # game of each build and the floor writing that game's bytes.
        sessions, programs = {}, {}
        for label, player_name in NAMES.items():
            session = os.path.join(work, f"session-{label}")
            with open(session, "w", encoding="utf-8") as f:
                f.write(player_name + "\n" + ANSWERS)
            recording = os.path.join(work, f"game-{label}.out")
            measured = {}
            for build in builds:
                command = [os.path.join(build, "arena"), "--seed", SEED]
                with open(session, "rb") as stdin:
                    output = subprocess.run(command, stdin=stdin, capture_output=True,
                                            check=True).stdout
                if b"Congratulations" not in output:
                    sys.exit(f"{build}: the seeded game of the {label} name was no victory")
                if build == args.build:
                    with open(recording, "wb") as f:
                        f.write(output)
                elif output != output_of(recording):
                    sys.exit(f"{build}: the game of the {label} name wrote other bytes "
                             f"than {args.build}")
                measured[f"arena {build}"] = command
            shown = {on_terminal(measured[name], session) for name in measured}
            if len(shown) != 1:
                sys.exit(f"the builds showed other bytes on a terminal for the {label} name")
            if linked_in_floor:
                measured[LINKED_IN] = [linked_in_floor, "--one-write", recording]
            # The shared floor last: every other program's ratios are to it.
            measured["floor (one write)"] = [floor_program, "--one-write", recording]
            for name in [LINKED_IN, "floor (one write)"]:
                if name in measured:
                    batch_time(repeat, 1, measured[name], session, work)
                    if open(os.path.join(work, "batch.out"), "rb").read() != output_of(recording):
                        sys.exit(f"{name} did not write the same bytes for the {label} name")
            output = output_of(recording)
            lines, clears = output.count(b"\n"), output.count(b"\f")
            print(f"one victory game (seed {SEED}) of the {label} name "
                  f"({len(player_name.encode())} bytes): {len(output)} bytes, {lines} lines, "
                  f"{clears} clears")
            sessions[label] = session
            programs[label] = measured

        width = max(len(name) for measured in programs.values() for name in measured)
        if shutil.which("valgrind"):
            # On a terminal every byte is checked before it is shown, and the
            # screen is kept; the floor writes the same either way.
            print(f"| {'name':<5} | {'instructions':<{width}} | {'whole':>10} | {'main':>10} "
                  f"| {'start':>10} | {'terminal':>10} |")
            for label, measured in programs.items():
                for name, command in measured.items():
                    whole = instructions(command, sessions[label], work, False)
                    in_main = instructions(command, sessions[label], work, True)
                    terminal = (f"{terminal_instructions(command, sessions[label], work):,}"
                                if name.startswith("arena ") else "")
                    print(f"| {label:<5} | {name:<{width}} | {whole:>10,} | {in_main:>10,} | "
                          f"{whole - in_main:>10,} | {terminal:>10} |")
        else:
            print("instructions: valgrind is not installed")

        cores = len(os.sched_getaffinity(0))
        load_before = os.getloadavg()[0]
        # Every program of every name, each batch paired with the floor of its
        # name's game in the same run, the order turning from one run to the next.
        keys = [(label, name) for label, measured in programs.items() for name in measured]
        floors = {label: (label, list(measured)[-1]) for label, measured in programs.items()}
        walls = {key: [] for key in keys}
        cpus = {key: [] for key in keys}
        games = [key for key in keys if key not in floors.values()]
        wall_ratios = {key: [] for key in games}
        cpu_ratios = {key: [] for key in games}
        for run in range(args.runs):
            order = keys if run % 2 == 0 else list(reversed(keys))
            pair = {key: batch_time(repeat, args.games, programs[key[0]][key[1]],
                                    sessions[key[0]], work)
                    for key in order}
            for key in keys:
                walls[key].append(pair[key][0] / args.games)
                cpus[key].append(pair[key][1] / args.games)
            for key in games:
                floor = pair[floors[key[0]]]
                if floor[1] <= 0:
                    sys.exit("the kernel accounted no processor time to the floor's runs")
                wall_ratios[key].append(pair[key][0] / floor[0])
                cpu_ratios[key].append(pair[key][1] / floor[1])
        load_after = os.getloadavg()[0]
        print(f"wall and processor time: {args.runs} paired runs of {args.games} games each; "
              f"load average {load_before:.2f} before, {load_after:.2f} after, on {cores} cores")
        print(f"| {'name':<5} | {'per game':<{width}} | {'wall ms':>8} | {'wall ratio':>10} "
              f"| {'middle half':>12} | {'CPU ms':>8} | {'CPU ratio':>10} | {'middle half':>12} |")

        def ratio_cells(ratios):
            """The median ratio and the quartiles around it; the floor's own is 1."""
            if ratios is None:
                return f"{'1.00x':>10} | {'':>12}"
            low, median, high = quartiles(ratios)
            return f"{median:>9.2f}x | {f'{low:.2f}-{high:.2f}x':>12}"

        for key in keys:
            label, name = key
            print(f"| {label:<5} | {name:<{width}} | {statistics.median(walls[key]) * 1000:>8.3f} "
                  f"| {ratio_cells(wall_ratios.get(key))} "
                  f"| {statistics.median(cpus[key]) * 1000:>8.3f} "
                  f"| {ratio_cells(cpu_ratios.get(key))} |")
        print("(medians of the runs; the middle half: from the lower to the upper quartile)")
        # A game's ratios are doubted below those of the floor linked as it
        # is, for the same name; that floor's own ratios are a bound, not a
        # game's figure.
        linked_in = {f"arena {build}" for build in builds
                     if carries_c_library(os.path.join(build, "arena"))}
        lowest = {f"{label}, {name}": bound
                  for (label, name), bound in floor_bounds(wall_ratios, linked_in).items()}
        reasons = too_busy({f"{label}, {name}": ratios
                            for (label, name), ratios in wall_ratios.items()
                            if name != LINKED_IN},
                           [load_before, load_after], cores, lowest)
        if reasons:
            print("the machine was too busy for the wall ratio to mean much ("
                  + "; ".join(reasons) + "): read the CPU ratio")
        else:
            print("the machine was quiet enough: the wall ratio holds")
        print("aims: at most 900,000 instructions for the ASCII name and 1,000,000 for the "
              "mixed one, and 1.2x the floor's wall time for both (on a busy machine, "
              "its processor time)")


if __name__ == "__main__":
    main()
