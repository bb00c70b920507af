#!/usr/bin/env python3
"""The cost benchmark's own figures: arena_repeat reports the processor time
that the runs used beside their wall time, and the benchmark says when the
machine was too busy for the wall ratio to mean much. Nothing here checks a
speed: every check holds on an idle machine and on a loaded one.
Usage: cost_bench_test.py ARENA_REPEAT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # Nothing is written into the source tree.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import cost_bench  # noqa: E402

REPEAT = sys.argv[1]


class repeat_test(unittest.TestCase):
    # One run after another on one core at a time: the processor time is
    # more than nothing, and at most the wall time (and a little for the
    # kernel's accounting); a run that spends its time in the kernel (dd
    # copying zeros) counts as much as one that spends it in user code.
    def test_it_reports_the_runs_wall_and_processor_time(self):
        for label, command in [
                ("system time",
                 [shutil.which("dd"), "if=/dev/zero", "of=/dev/null", "bs=1M", "count=200"]),
                ("user time", [sys.executable, "-c", "sum(range(3 * 10**6))"])]:
            with self.subTest(label), tempfile.TemporaryDirectory() as work:
                out = os.path.join(work, "out")
                run = subprocess.run([REPEAT, "2", os.devnull, out] + command,
                                     capture_output=True, text=True, check=True)
                wall, cpu = (float(figure) for figure in run.stdout.split())
                self.assertGreater(wall, 0)
                self.assertGreater(cpu, 0, run.stdout)
                self.assertLessEqual(cpu, wall * 1.05 + 0.005, run.stdout)

    def test_a_run_that_fails_fails_the_batch(self):
        run = subprocess.run([REPEAT, "3", os.devnull, os.devnull, "/bin/false"],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stdout, "")
        self.assertIn("/bin/false ended with 1", run.stderr)


class busy_test(unittest.TestCase):
    # Each run: the pairs' wall ratios, the load averages around the run,
    # the cores, and what the reasons that it is too busy must say (none
    # when the wall ratio holds); a game linked as the floor is cannot go
    # below it. A game that carries its C library can: the bound is then the
    # ratio of the floor linked as the game is.
    def test_the_wall_ratio_is_doubted_only_on_a_busy_machine(self):
        quiet = [1.40, 1.42, 1.41, 1.39, 1.43, 1.40, 1.41]
        for label, ratios, loads, cores, said, *bound in [
                ("quiet", quiet, [0.5, 2.0], 15, []),
                ("a process for each core", quiet, [3.0, 15.0], 15,
                 ["a load average of 15.00 on 15 cores"]),
                ("just under a process for each core", quiet, [14.99, 1.0], 15, []),
                ("the middle half spread wide", [1.0, 1.1, 1.2, 1.3, 1.5], [1.0, 1.0], 15,
                 ["wall ratios from 1.10x to 1.30x"]),
                ("the middle half within a tenth", [1.0, 1.0, 1.0, 1.09, 1.2], [1.0, 1.0], 15,
                 []),
                ("below the floor", [0.59, 0.6, 0.58, 0.59, 0.61], [1.0, 1.0], 15,
                 ["a median wall ratio of 0.59x, below the floor"]),
                ("at the floor", [1.0] * 5, [1.0, 1.0], 15, []),
                ("one run", [1.41], [1.0, 1.0], 2, []),
                ("below the shared floor, at the one linked in", [0.8] * 5, [1.0, 1.0], 15, [],
                 0.8),
                ("below the floor linked in", [0.79] * 5, [1.0, 1.0], 15,
                 ["a median wall ratio of 0.79x, below the floor (0.80x)"], 0.8),
                ("all at once", [0.4, 0.6, 1.5], [8.0, 9.0], 2,
                 ["load average of 9.00 on 2 cores", "wall ratios from 0.50x to 1.05x",
                  "median wall ratio of 0.60x"])]:
            with self.subTest(label):
                reasons = cost_bench.too_busy({"arena": ratios}, loads, cores,
                                              {"arena": bound[0]} if bound else None)
                self.assertEqual(len(reasons), len(said), reasons)
                for words, reason in zip(said, reasons):
                    self.assertIn(words, reason)

    # Two games measured in one run, each against the floor linked as it
    # is: one that carries its C library cannot go below the floor linked
    # in for the same name, one that shares it below the shared floor, 1;
    # without a floor linked in, a game that carries its C library has no
    # bound.
    def test_each_game_is_bounded_by_the_floor_linked_as_it_is(self):
        linked = cost_bench.LINKED_IN
        ratios = {("ASCII", "arena static"): [0.90] * 3, ("ASCII", "arena shared"): [0.99] * 3,
                  ("ASCII", linked): [0.80, 0.81, 0.82], ("mixed", "arena static"): [0.7] * 3,
                  ("mixed", linked): [0.75] * 3}
        self.assertEqual(cost_bench.floor_bounds(ratios, {"arena static"}),
                         {("ASCII", "arena static"): 0.81, ("ASCII", "arena shared"): 1.0,
                          ("mixed", "arena static"): 0.75})
        self.assertEqual(cost_bench.floor_bounds({("ASCII", "arena static"): [0.9]},
                                                 {"arena static"}),
                         {("ASCII", "arena static"): None})
        bounds = {"static": 0.81, "shared": 1.0, "unknown": None}
        reasons = cost_bench.too_busy({"static": [0.80] * 3, "shared": [0.99] * 3,
                                       "unknown": [0.1] * 3}, [1.0, 1.0], 15, bounds)
        self.assertEqual(len(reasons), 2, reasons)
        self.assertIn("static: a median wall ratio of 0.80x, below the floor (0.81x)", reasons[0])
        self.assertIn("shared: a median wall ratio of 0.99x, below the floor (1.00x)", reasons[1])

    # Only a program that names no loader carries its C library: the
    # benchmark's two floors, one of each.
    def test_a_static_program_is_told_from_a_shared_one(self):
        bench = os.path.dirname(REPEAT)
        for name, carries in [("arena_baseline", False), ("arena_baseline_linked_in", True)]:
            path = os.path.join(bench, name)
            if not os.path.exists(path):
                continue
            with self.subTest(name):
                self.assertEqual(cost_bench.carries_c_library(path), carries)
        self.assertFalse(cost_bench.carries_c_library(os.path.abspath(__file__)))

    def test_quartiles(self):
        self.assertEqual(cost_bench.quartiles([5.0, 1.0, 4.0, 2.0, 3.0]), (2.0, 3.0, 4.0))
        self.assertEqual(cost_bench.quartiles([1.41]), (1.41, 1.41, 1.41))

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
