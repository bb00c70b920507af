#!/usr/bin/env python3
"""Every command that the README and CONTRIBUTING.md show is one that CI runs.

    doc_commands_test.py SOURCE_DIR

A documented command that nothing runs rots unseen. So each command in a
shell block (```sh, ```bash, ~~~sh ...) of those files must be one that `bash .ci/run` runs, itself or
through a script of .ci/: the same words, or the first words of a command
there (CI may add options that quieten it). A command that a test of
tests/CMakeLists.txt runs in its own way names that test:

    python3 tools/picture.py build/default/arena docs/arena-turn.svg   # tested by docs.picture

and a command that CI must not run (one that installs onto the machine,
serves a folder, unpacks into a home, or needs Windows itself) carries a
comment that says so and why:

    sudo apt install ./arena_*_amd64.deb   # not in CI: installs onto the machine

Commands that play the game (`arena`, `arena.exe`, `man`, and what is piped
into them) are not building, testing or packaging, and are left to the
tests that play the game. Every fenced block names its language, so that no
command hides in a block this check does not read.
"""

import re
import shlex
import sys
from pathlib import Path

DOCUMENTS = ["README.md", "CONTRIBUTING.md"]
MARKER = re.compile(r"\s#\s*not in CI:(.*)$")
TESTED_BY = re.compile(r"\s#\s*tested by\b\s*(\S*)")
SEPARATORS = {"&&", "||", ";", "|", "(", ")", "$(", "{", "}"}
KEYWORDS = {"if", "then", "else", "elif", "do", "while", "until", "!", "time", "exec"}
PLAYERS = {"arena", "arena.exe", "man"}
ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*=")
REDIRECTION = re.compile(r"\s\d*(?:>>?|<)&?\s*(?:\"[^\"]*\"|'[^']*'|[^\s;&|)]+)")
DEFAULTED = re.compile(r"\$\{[A-Za-z_][A-Za-z0-9_]*:-([^}]*)\}")


def logical_lines(text):
    """Lines with their backslash continuations joined."""
    joined, pending = [], ""
    for line in text.splitlines():
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        joined.append(pending + line)
        pending = ""
    if pending:
        joined.append(pending)
    return joined


def tokens(line):
    """The words of one shell line: no comment, no redirection, defaults taken."""
    line = DEFAULTED.sub(r"\1", line)
    line = REDIRECTION.sub(" ", " " + line)
    lexer = shlex.shlex(line, posix=True, punctuation_chars=";&|()")
    lexer.whitespace_split = True
    lexer.commenters = "#"
    try:
        words = list(lexer)
    except ValueError:
        return []
    return words


def commands(words):
    """The simple commands of a line's words, each without its leading
    assignments, keywords and timeout."""
    found, current = [], []
    for word in words + [";"]:
        if word in SEPARATORS:
            if current:
                found.append(current)
            current = []
            continue
        if not current and (word in KEYWORDS or ASSIGNMENT.match(word)):
            continue
        current.append(word)
    return [unwrapped(command) for command in found]


# The CI scripts' own runners, each followed by the command it runs: .ci/run's
# step takes a heading first, .ci/routes' suite nothing more.
RUNNERS = {"timeout": 1, "step": 1, "suite": 0}


def unwrapped(command):
    """The command that a runner, or env unsetting a variable, runs."""
    while True:
        if command[0] in RUNNERS and len(command) > RUNNERS[command[0]] + 1:
            command = command[RUNNERS[command[0]] + 1:]
        elif command[0] == "env" and len(command) > 3 and command[1] == "-u":
            command = command[3:]
        else:
            return command


def pipelines(words):
    """Words grouped by the && || ; that separate pipelines."""
    groups, current = [], []
    for word in words:
        if word in {"&&", "||", ";"}:
            groups.append(current)
            current = []
        else:
            current.append(word)
    groups.append(current)
    return [group for group in groups if group]


def plays_the_game(pipeline):
    return any(Path(command[0]).name in PLAYERS or
               (command[0] == "wine" and len(command) > 1 and
                Path(command[1]).name in PLAYERS) for command in commands(pipeline))


def ci_commands(scripts):
    """Every simple command of the CI scripts, and the CI entry itself."""
    found = [["bash", ".ci/run"]]
    for text in scripts:
        for line in logical_lines(text):
            found.extend(commands(tokens(line)))
    return found


def covered(command, ci):
    return any(candidate[:len(command)] == command for candidate in ci)


# The languages of blocks that hold shell commands, all read alike.
SHELLS = {"sh", "bash", "shell", "console", "zsh"}


def shell_blocks(name, text, problems):
    """The lines of each shell block (```sh, ~~~bash, ...), with their line
    numbers."""
    lines = text.splitlines()
    blocks, fence, language = [], None, ""
    for number, line in enumerate(lines, 1):
        opening = re.match(r"^\s*(```|~~~)(.*)$", line)
        if opening and fence is None:
            fence, language = opening.group(1), opening.group(2).strip()
            if not language:
                problems.append(f"{name}:{number}: a fenced block without a language")
            continue
        if opening and opening.group(1) == fence:
            fence = None
            continue
        if fence is not None and language in SHELLS:
            blocks.append((number, line))
    return blocks


def test_names(cmake_lists):
    return set(re.findall(r"add_test\(\s*NAME\s+(\S+)", cmake_lists))


def check(documents, scripts, tests):
    """Problems found, and how many commands were checked."""
    problems, checked = [], 0
    ci = ci_commands(scripts)
    for name, text in documents.items():
        block_lines = shell_blocks(name, text, problems)
        for number, line in block_lines:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            marker = MARKER.search(line)
            if marker and not marker.group(1).strip():
                problems.append(f"{name}:{number}: 'not in CI:' without a reason")
            tested = TESTED_BY.search(line)
            if tested:
                checked += 1
                if tested.group(1) not in tests:
                    problems.append(f"{name}:{number}: no test '{tested.group(1)}' in "
                                    "tests/CMakeLists.txt")
                continue
            words = tokens(line)
            for pipeline in pipelines(words):
                if plays_the_game(pipeline):
                    continue
                for command in commands(pipeline):
                    checked += 1
                    shown = " ".join(command)
                    if marker and covered(command, ci):
                        problems.append(f"{name}:{number}: '{shown}' is marked 'not in CI', "
                                        "but CI runs it: drop the marker")
                    elif not marker and not covered(command, ci):
                        problems.append(f"{name}:{number}: CI never runs '{shown}': run it in "
                                        "a .ci/ script, or mark it '# not in CI: why'")
    return problems, checked


# The rule itself, on a small document and a small CI script: each row is a
# documented line, and the problems (by their first words) it must give.
CI_FIXTURE = """#!/usr/bin/env bash
cmake --workflow --preset default
npm ci --no-audit --loglevel=error
.ci/fuzz "${ARENA_FUZZ_SECONDS:-60}"
DESTDIR="$work/root" cmake --install build/default \\
  --prefix /usr > /dev/null
if ! timeout 60 wine build/windows/arena.exe < x | cmp -s - y; then exit 1; fi
step "the debug build's tests" cmake --workflow --preset debug
env -u CMAKE_GENERATOR cmake -S . -B build/plain > /dev/null
suite ctest --test-dir build/plain --parallel "$jobs"
"""
TESTS_FIXTURE = "add_test(NAME docs.picture COMMAND x)\nadd_test(\n  NAME docs.commands COMMAND y)\n"
CASES = [
    ("cmake --workflow --preset default", []),
    ("cmake --workflow --preset asan", ["CI never runs"]),
    ("npm ci", []),
    ("npm install", ["CI never runs"]),
    (".ci/fuzz 60", []),
    (".ci/fuzz 3600", ["CI never runs"]),
    ("DESTDIR=/tmp/stage cmake --install build/default --prefix /usr", []),
    ("cmake --install build/default", []),
    ("cmake --install build/default --prefix /usr/local", ["CI never runs"]),
    ("sudo cmake --install build/default   # not in CI: installs onto the machine", []),
    ("sudo cmake --install build/default   # not in CI:", ["'not in CI:' without"]),
    ("cmake --workflow --preset default   # not in CI: says so", ["'cmake --workflow"]),
    ("cmake --workflow --preset default && cmake --build --preset x", ["CI never runs"]),
    ("cmake --workflow --preset default && build/default/arena", []),
    ("printf 'Hero\\n1\\n0\\ny\\n' | arena --seed 42 > game.txt", []),
    ("wine arena.exe --seed 42", []),
    ("bash .ci/run", []),
    ("# a comment line", []),
    ("python3 tools/picture.py a b   # tested by docs.picture", []),
    ("python3 tools/picture.py a b   # tested by docs.commands", []),
    ("python3 tools/picture.py a b   # tested by docs.pictures", ["no test 'docs.pictures'"]),
    ("python3 tools/picture.py a b   # tested by", ["no test ''"]),
    ("python3 tools/picture.py a b", ["CI never runs"]),
    # The runners of the CI scripts run the command that follows them.
    ("cmake --workflow --preset debug", []),
    ("step", ["CI never runs"]),
    ("cmake -S . -B build/plain", []),
    ("cmake -S . -B build/clang", ["CI never runs"]),
    ("ctest --test-dir build/plain --parallel", []),
    ("ctest --test-dir build/plain --repeat until-fail:3", ["CI never runs"]),
]


def self_test():
    failures = 0
    for line, expected in CASES:
        document = {"CASE": f"```sh\n{line}\n```\n"}
        problems, _ = check(document, [CI_FIXTURE], test_names(TESTS_FIXTURE))
        found = [problem.split(": ", 1)[1] for problem in problems]
        if len(found) != len(expected) or not all(
                problem.startswith(start) for problem, start in zip(found, expected)):
            print(f"FAIL self-test: {line!r} gave {found}, expected {expected}")
            failures += 1
    for fence, language in [("```", "bash"), ("~~~", "sh"), ("```", "console")]:
        document = {"CASE": f"{fence}{language}\nmake install\n{fence}\n"}
        problems, _ = check(document, [CI_FIXTURE], set())
        if not any("CI never runs 'make install'" in problem for problem in problems):
            print(f"FAIL self-test: 'make install' in a {fence}{language} block passed")
            failures += 1
    problems, _ = check({"CASE": "```\ncmake --build build\n```\n"}, [CI_FIXTURE], set())
    if not any("without a language" in problem for problem in problems):
        print("FAIL self-test: a fenced block without a language passed")
        failures += 1
    problems, _ = check({"CASE": "```text\nnpm install\n```\n"}, [CI_FIXTURE], set())
    if problems:
        print(f"FAIL self-test: a text block was read as commands: {problems}")
        failures += 1
    return failures


def main():
    source = Path(sys.argv[1])
    failures = self_test()
    if failures:
        sys.exit(1)
    print(f"ok   the rule holds on its {len(CASES) + 2} cases")
    documents = {name: (source / name).read_text(encoding="utf-8") for name in DOCUMENTS}
    scripts = [path.read_text(encoding="utf-8") for path in sorted((source / ".ci").iterdir())
               if path.is_file()]
    tests = test_names((source / "tests" / "CMakeLists.txt").read_text(encoding="utf-8"))
    problems, checked = check(documents, scripts, tests)
    for problem in problems:
        print(f"FAIL {problem}")
    if problems:
        sys.exit(1)
    if checked == 0:
        print("FAIL no command found in a ```sh block: is the check reading the documents?")
        sys.exit(1)
    print(f"ok   {checked} documented commands: each run by CI or by a test, or marked "
          "'not in CI'")


if __name__ == "__main__":
    main()
