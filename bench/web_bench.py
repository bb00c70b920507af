#!/usr/bin/python3
"""The browser page's figures: the bytes of the page folder, plain and
gzipped, the time from loading the page to the name prompt in headless
Chromium, and the time for the process bench's seeded game played to its
end there, and the page's heap after its 5th and its 25th game in a row.
Usage: web_bench.py PAGE-FOLDER [RUNS]
"""
import gzip
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from page_driver import page_session  # noqa: E402


def heap(session):
    """The page's heap once collected: its script's objects, its DOM's, and
    the bytes behind its typed arrays."""
    session.browser.execute_cdp_cmd("HeapProfiler.enable", {})
    session.browser.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    usage = session.browser.execute_cdp_cmd("Runtime.getHeapUsage", {})
    return sum(usage.get(part, 0)
               for part in ("usedSize", "embedderHeapUsedSize", "backingStorageSize"))


def main():
    folder = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    files = sorted(os.path.relpath(os.path.join(root, name), folder)
                   for root, _, names in os.walk(folder) for name in names)
    licences = [name for name in files if name.startswith("licenses") or name == "LICENSE.txt"]

    def sizes(names):
        plain = sum(os.path.getsize(os.path.join(folder, name)) for name in names)
        packed = sum(len(gzip.compress(open(os.path.join(folder, name), "rb").read(), 9))
                     for name in names)
        return f"{len(names)} files, {plain} bytes, {packed} bytes gzipped"

    game = os.path.getsize(os.path.join(folder, "arena.js"))
    print(f"page folder: {sizes(files)}; of them the licences {sizes(licences)}; "
          f"the game's JS with its WASM and width table inside {game} bytes "
          f"(aim: at most 1000000)")
    session = page_session(folder)
    try:
        loads, games = [], []
        answers = "Hero\n1\n" + ("5\n" * 30 + "1\n") * 3000
        for _ in range(runs):
            loads.append(session.open("?seed=1"))
            games.append(session.play_in_page(answers) / 1000)
        print(f"load to the name prompt: median {statistics.median(loads) * 1000:.0f} ms "
              f"over {runs} loads")
        print(f"the process bench's session as the seeded game 1, its keys given in the page: "
              f"median {statistics.median(games):.3f} s over {runs} games")
        heaps = []
        session.open("?seed=42")
        for game in range(1, 26):
            session.browser.execute_script("localStorage.clear();")
            session.play_in_page("Hero\n1\n1\n0\ny\n")
            if game in (5, 25):
                heaps.append(heap(session))
            session.click("again")
            session.wait_until("line")
        print(f"heap after 5 games {heaps[0] / 1e6:.2f} MB, after 25 {heaps[1] / 1e6:.2f} MB "
              f"(aim: flat)")
    finally:
        session.close()


if __name__ == "__main__":
    main()
