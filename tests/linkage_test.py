#!/usr/bin/env python3
"""How the built game is linked, read from its ELF headers with readelf: a
game that carries its C library is a static PIE, with no loader named and no
shared library needed; one that shares it names the loader and needs libc,
and never libstdc++ when the C++ runtime is linked in. A hardened game is
position-independent, binds every symbol at start-up and makes its
relocations read-only after them.
Usage: linkage_test.py READELF ARENA C-LIBRARY-IN CXX-RUNTIME-IN HARDENED
(each of the last three ON or OFF)
"""
import subprocess
import sys
import unittest

READELF, ARENA = sys.argv[1], sys.argv[2]
C_LIBRARY_IN, CXX_RUNTIME_IN, HARDENED = (flag == "ON" for flag in sys.argv[3:6])


def readelf(*options):
    """What readelf says of the game with the options given."""
    return subprocess.run([READELF, "-W", *options, ARENA], capture_output=True, text=True,
                          check=True).stdout


class linkage_test(unittest.TestCase):
    def test_the_runtimes_are_where_the_build_says(self):
        segments, dynamic = readelf("-l"), readelf("-d")
        needed = [line for line in dynamic.splitlines() if "(NEEDED)" in line]
        if C_LIBRARY_IN:
            self.assertNotIn("INTERP", segments)
            self.assertEqual(needed, [])
        else:
            self.assertIn("INTERP", segments)
            self.assertTrue(any("libc.so" in line for line in needed), needed)
            if CXX_RUNTIME_IN:
                self.assertFalse(any("libstdc++" in line or "libgcc_s" in line
                                     for line in needed), needed)

    def test_a_hardened_game_keeps_pie_relro_and_bindnow(self):
        if not HARDENED:
            self.skipTest("built without the project's hardening")
        self.assertRegex(readelf("-h"), r"Type:\s+DYN")
        self.assertIn("GNU_RELRO", readelf("-l"))
        dynamic = readelf("-d")
        self.assertRegex(dynamic, r"\(FLAGS\)[^\n]*\bBIND_NOW\b")
        # (readelf writes "Flags: NOW PIE" of some linkers' output, "NOW PIE" of others'.)
        self.assertRegex(dynamic, r"\(FLAGS_1\)[^\n]*\bNOW\b[^\n]*\bPIE\b")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
