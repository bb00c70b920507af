#!/usr/bin/env python3
"""The README's picture stays true to the game.

    picture_test.py ARENA tools/picture.py docs/arena-turn.svg

1. The script still runs, and what it draws today is the committed picture,
   byte for byte: a change to the game's text or to the drawing cannot leave
   a stale picture behind.
2. Read on its own, the committed picture's text is the seeded transcript's
   screen: the game is played here again from the seed and the answers that
   the picture names, its screen cut out, and the picture's lines, but for
   the one typed answer, compared with it.
"""

import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

SVG = "{http://www.w3.org/2000/svg}"


def fail(why):
    print(f"FAIL: {why}")
    sys.exit(1)


def drawn_today(script, arena):
    with tempfile.TemporaryDirectory() as folder:
        target = Path(folder) / "picture.svg"
        done = subprocess.run([sys.executable, script, arena, str(target)], capture_output=True,
                              text=True, timeout=120, check=False)
        if done.returncode != 0:
            fail(f"the picture script ended with status {done.returncode}: {done.stderr}")
        return target.read_bytes()


def picture_lines(root):
    screen = root.find(f"{SVG}g[@id='screen']")
    if screen is None:
        fail("the picture has no screen group")
    return [(text.get("class"), text.text or "") for text in screen.iter(f"{SVG}text")]


def seeded_screen(arena, seed, answers):
    """The screen between the last two clears: the turn of the last answer."""
    given = "".join(word + "\n" for word in answers).encode()
    done = subprocess.run([arena, "--seed", seed], input=given, capture_output=True, timeout=60,
                          check=False)
    if done.returncode != 0:
        fail(f"arena --seed {seed} ended with status {done.returncode}")
    screens = done.stdout.decode("utf-8").split("\f")
    if len(screens) < 3:
        fail("the seeded game drew too few screens")
    return screens[-2]


def main():
    arena, script, committed = sys.argv[1:]
    committed_bytes = Path(committed).read_bytes()
    if drawn_today(script, arena) != committed_bytes:
        fail(f"{committed} is not what {script} draws today; run:\n"
             f"  python3 {script} {arena} {committed}")
    print(f"ok   {script} runs and draws {committed} byte for byte")

    root = ET.fromstring(committed_bytes)
    seed, answers = root.get("data-seed"), root.get("data-answers", "").split()
    lines = picture_lines(root)
    typed = [text for kind, text in lines if kind == "typed"]
    if typed != answers[-1:]:
        fail(f"the typed line is {typed!r}, not the last answer {answers[-1:]!r}")
    shown = "".join(text + "\n" for kind, text in lines if kind == "out")
    screen = seeded_screen(arena, seed, answers)
    if "Exit Game" not in screen or shown != screen:
        fail(f"the picture's text is not the screen of arena --seed {seed}:\n"
             f"--- picture\n{shown}--- transcript\n{screen}")
    print(f"ok   the picture's {len(lines) - 1} lines are the screen of arena --seed {seed}, "
          f"answers {' '.join(answers)}")


if __name__ == "__main__":
    main()
