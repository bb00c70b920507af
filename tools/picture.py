#!/usr/bin/env python3
"""Draws the README's picture of the game from the game itself.

Plays the seeded game below with piped answers, takes the real bytes of one
screen, a status screen and the turn played on it, and writes them as an SVG
of terminal text in a monospace font. The answer typed for that turn is drawn
where a terminal echoes it, after the command prompt, in a colour of its own
and marked class="typed"; every other line is the transcript's, byte for byte.

    python3 tools/picture.py build/default/arena docs/arena-turn.svg

tests/picture_test.py checks that the committed picture is what this script
draws today, and that its text is the seeded transcript's screen.
"""

import subprocess
import sys
from xml.sax.saxutils import escape, quoteattr

SEED = 42
# The name, the job, one bash (the turn with the first level-up), then the
# leap attack that the picture shows. After it the game draws the next status
# screen and meets the end of input, so the shown screen is the one before it.
ANSWERS = ["Hero", "1", "1", "2"]
COMMAND_PROMPT = "1 Attack; 2 Special Attack; 3 Use Heal; 4 Use Magic Water; 0 Exit Game"

FONT_SIZE = 14
CHAR_WIDTH = 8.43  # DejaVu Sans Mono and its kin at 14 px.
LINE_HEIGHT = 18
PADDING = 16
TITLE_HEIGHT = 28
BACKGROUND = "#1d1f21"
TEXT = "#d7dad8"
TYPED = "#f0c674"


def transcript(arena, seed, answers):
    """The bytes that `arena --seed SEED` writes for the answers, piped in."""
    given = "".join(answer + "\n" for answer in answers).encode()
    done = subprocess.run([arena, "--seed", str(seed)], input=given, capture_output=True,
                          timeout=60, check=False)
    if done.returncode != 0:
        sys.exit(f"picture: arena --seed {seed} ended with status {done.returncode}")
    return done.stdout.decode("utf-8")


def shown_screen(text):
    """The screen of the last answer's turn: between the last two clears."""
    screens = text.split("\f")
    if len(screens) < 3:
        sys.exit("picture: the game drew fewer screens than the answers play")
    return screens[-2]


def terminal_lines(screen, typed):
    """The screen's lines as (class, text), with the typed answer echoed."""
    lines = screen.split("\n")
    if lines[-1] != "":
        sys.exit("picture: the shown screen does not end with a line end")
    lines.pop()
    if lines.count(COMMAND_PROMPT) != 1:
        sys.exit("picture: the shown screen has no single command prompt")
    shown = [("out", line) for line in lines]
    shown.insert(lines.index(COMMAND_PROMPT) + 1, ("typed", typed))
    return shown


def svg(lines, seed, answers):
    columns = max(len(text) for _, text in lines)
    width = round(2 * PADDING + columns * CHAR_WIDTH)
    height = TITLE_HEIGHT + 2 * PADDING + len(lines) * LINE_HEIGHT - (LINE_HEIGHT - FONT_SIZE)
    title = f"arena --seed {seed}"
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" role="img" aria-labelledby="title desc" '
        f'data-seed="{seed}" data-answers={quoteattr(" ".join(answers))}>',
        f'<title id="title">{escape(title)}: a status screen and the turn played on it</title>',
        f'<desc id="desc">The terminal after the answers {escape(" ".join(answers))}: '
        "the hero's leap attack, then the opponent's reply.</desc>",
        "<style>text{font-family:'DejaVu Sans Mono',Menlo,Consolas,'Liberation Mono',"
        f"monospace;font-size:{FONT_SIZE}px;white-space:pre;fill:{TEXT}}}"
        f".typed{{fill:{TYPED};font-weight:bold}}.chrome{{fill:#8a8f8c}}</style>",
        f'<rect width="{width}" height="{height}" rx="8" fill="{BACKGROUND}"/>',
        f'<rect width="{width}" height="{TITLE_HEIGHT}" rx="8" fill="#2b2e31"/>',
        f'<rect y="{TITLE_HEIGHT - 8}" width="{width}" height="8" fill="#2b2e31"/>',
    ]
    for i, colour in enumerate(["#ff5f56", "#ffbd2e", "#27c93f"]):
        out.append(f'<circle cx="{PADDING + 6 + 20 * i}" cy="{TITLE_HEIGHT // 2}" r="6" '
                   f'fill="{colour}"/>')
    out.append(f'<text class="chrome" x="{width // 2}" y="{TITLE_HEIGHT // 2 + 5}" '
               f'text-anchor="middle">{escape(title)}</text>')
    out.append('<g id="screen">')
    for row, (kind, text) in enumerate(lines):
        y = TITLE_HEIGHT + PADDING + FONT_SIZE + row * LINE_HEIGHT
        out.append(f'<text class="{kind}" x="{PADDING}" y="{y}" xml:space="preserve">'
                   f"{escape(text)}</text>")
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: picture.py ARENA OUT.svg")
    arena, target = sys.argv[1:]
    screen = shown_screen(transcript(arena, SEED, ANSWERS))
    picture = svg(terminal_lines(screen, ANSWERS[-1]), SEED, ANSWERS)
    with open(target, "w", encoding="utf-8", newline="\n") as out:
        out.write(picture)


if __name__ == "__main__":
    main()
