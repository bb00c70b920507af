#!/usr/bin/env python3
"""The list of the page's functions that can pause (tools/page_awaits.py),
read from a small game in wasm text: every function that can reach an await,
by a direct call or by an indirect one of the same signature, and no other.

    page_awaits_test.py tools/page_awaits.py
"""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = None

# A game as wasm-dis writes it: names escaped (\\28 is "(", \\20 a blank),
# a call's name at the end of its line or before a bracket.
GAME = r"""(module
 (type $i32_=>_none (func (param i32)))
 (import "a" "b" (func $pageReadKey))
 (import "a" "c" (func $pageWrite (param i32 i32)))
 (table $0 6 6 funcref)
 (elem (i32.const 1) $web_console::waitForKey\28\29 $screen_buffer::write\28int\29 $std::__2::money_get<char>::do_get\28int\29 $sn_write $swordsman::attack\28player&\29.1)
 (func $web_console::waitForKey\28\29 (param $0 i32)
  (call $pageReadKey)
 )
 (func $screen_buffer::write\28int\29 (param $0 i32)
  (call $pageWrite (local.get $0) (i32.const 1))
 )
 (func $std::__2::money_get<char>::do_get\28int\29 (param $0 i32)
  (call $pageReadKey)
 )
 (func $web_console::waitForKeyOrLine\28\29 (param $0 i32)
  (call $web_console::waitForKey\28\29
   (local.get $0))
 )
 (func $\28anonymous\20namespace\29::reportAndPauseTwice\28\29 (param $0 i32)
  (call $\28anonymous\20namespace\29::reportAndPause\28int\29
   (local.get $0))
 )
 (func $sn_write (param $0 i32)
  (nop)
 )
 (func $__toread.2 (param $0 i32)
  (call $pageReadKey)
 )
 (func $swordsman::attack\28player&\29.1 (param $0 i32)
  (call $\28anonymous\20namespace\29::reportAndPause\28int\29
   (local.get $0)
  )
 )
 (func $\28anonymous\20namespace\29::reportAndPause\28int\29 (param $0 i32)
  (call $web_console::waitForKey\28\29
   (local.get $0))
 )
 (func $playGame\28console&\29 (param $0 i32) (result i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 1)
  )
  (i32.const 0)
 )
 (func $text_line::operator<<\28double\29 (param $0 i32) (param $1 f64)
  (call_indirect (type $i32_i32_=>_none)
   (local.get $0)
   (local.get $0)
   (i32.const 2)
  )
 )
 (func $status_screen::draw\28\29 (param $0 i32)
  (call $screen_buffer::write\28int\29 (local.get $0))
 )
 (func $__fwritex (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 4)
  )
 )
 (func $arenaPlaySeeded (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 1)
  )
 )
 (func $std::__2::money_put<char>::do_put\28int\29 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 1)
  )
 )
)
"""


def run(game, awaited):
    with tempfile.TemporaryDirectory() as folder:
        wat = Path(folder) / "game.wat"
        wat.write_text(game, encoding="utf-8")
        return subprocess.run([sys.executable, SCRIPT, str(wat), awaited],
                              capture_output=True, text=True, check=False)


class page_awaits_test(unittest.TestCase):
    def listed(self, awaited="pageReadKey"):
        done = run(GAME, awaited)
        self.assertEqual(done.returncode, 0, done.stderr)
        return set(json.loads(done.stdout))

    def test_each_function_that_can_reach_an_await_is_listed_and_no_other(self):
        listed = self.listed()
        # (pattern, listed?, why)
        cases = [
            ("web_console::waitForKey*", True, "it calls the await"),
            ("*reportAndPause*", True, "a direct call, its call at the end of a line"),
            ("swordsman::attack*", True, "two direct calls down; the copy's .1 is cut"),
            ("__toread*", True, "a C function's copy, its .2 cut"),
            ("web_console::waitForKeyOrLine*", False, "web_console::waitForKey* covers it"),
            ("*reportAndPauseTwice*", False, "*reportAndPause* covers it"),
            ("playGame*", True, "an indirect call of the awaiting function's signature"),
            ("arenaPlaySeeded*", True, "a page entry's indirect call is the game's"),
            ("screen_buffer::write*", False, "it calls an import that is no await"),
            ("status_screen::draw*", False, "its callee awaits nothing"),
            ("text_line::operator*", False, "an indirect call of another signature"),
            ("__fwritex*", False, "the C library's indirect calls reach its own functions"),
            ("sn_write*", False, "a C function that awaits nothing"),
            ("std::__2::money_get*", False, "the game never uses the facets of money"),
            ("std::__2::money_put*", False, "the game never uses the facets of money"),
        ]
        for pattern, expected, why in cases:
            with self.subTest(pattern, why=why):
                self.assertEqual(pattern in listed, expected, sorted(listed))
        self.assertEqual(len(listed), sum(expected for _, expected, _ in cases), sorted(listed))

    def test_a_second_await_lists_its_callers_too(self):
        listed = self.listed("pageReadKey,pageWrite")
        self.assertIn("screen_buffer::write*", listed)
        self.assertIn("status_screen::draw*", listed)
        self.assertNotIn("text_line::operator*", listed)

    def test_a_game_that_uses_a_facet_of_time_is_refused(self):
        # The library's own locale makes the facets; the game's code must not call them.
        library = GAME.replace(" (func $sn_write", " (func $std::__2::locale::locale\\28\\29\n"
                               "  (call $std::__2::money_put<char>::do_put\\28int\\29\n"
                               "   (i32.const 0))\n )\n (func $sn_write")
        game = GAME.replace(" (func $sn_write", " (func $hall_of_fame::show\\28\\29\n"
                            "  (call $std::__2::time_put<char>::put\\28int\\29\n"
                            "   (i32.const 0))\n )\n (func $sn_write")
        self.assertEqual(run(library, "pageReadKey").returncode, 0)
        done = run(game, "pageReadKey")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("hall_of_fame::show() uses a facet of money or time", done.stderr)

    def test_an_await_that_nothing_calls_is_an_error(self):
        for awaited in ("pageReadLine", "pageReadKey,pageKeepLine"):
            with self.subTest(awaited):
                done = run(GAME, awaited)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("nothing calls", done.stderr)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main(verbosity=2)
