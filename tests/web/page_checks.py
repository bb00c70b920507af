#!/usr/bin/python3
"""The page's checks by the tools that judge pages: axe-core, injected into
four states of the page, fails on any violation, its best practices
included; Lighthouse (pinned in package.json) on the page served from
127.0.0.1, gzipped as a web host serves it, fails below 100 in accessibility, best practices and SEO, and
prints the performance score. Both come from node_modules ("npm ci").
Usage: page_checks.py PAGE-FOLDER
"""
import functools
import gzip
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import page_session, quiet_handler  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
AXE = os.path.join(ROOT, "node_modules", "axe-core", "axe.min.js")
LIGHTHOUSE = os.path.join(ROOT, "node_modules", ".bin", "lighthouse")
TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"]


def axe_violations(session):
    with open(AXE, encoding="utf-8") as script:
        session.browser.execute_script(script.read())
    session.browser.set_script_timeout(60)
    found = session.browser.execute_async_script(
        "axe.run(document, { runOnly: { type: 'tag', values: arguments[0] } })"
        ".then((result) => arguments[1](result.violations.map((violation) => "
        "[violation.id, violation.nodes.map((node) => node.target.join(' '))])));", TAGS)
    return found


def check_axe(folder):
    session = page_session(folder)
    failures = 0
    try:
        def states():
            session.open("?seed=42")
            session.browser.execute_script("localStorage.clear();")
            session.open("?seed=42")
            yield "the name prompt, nothing kept"
            session.play("Hero\n1\n1\n0\ny\n")
            yield "a game's end, with the kept games and Play again"
            session.open("?seed=42")
            session.answer_lines(["Hero", "1"])
            yield "a game's command prompt, with the kept games"
            session.open("?seed=42&answers=Hero+1+1+0+y", first="key")
            yield "a replay that plays itself, with its controls"

        for state in states():
            violations = axe_violations(session)
            print(f"axe-core, {state}: {len(violations)} violation(s)")
            for rule, nodes in violations:
                print(f"  FAIL {rule}: {nodes}")
            failures += len(violations)
    finally:
        session.close()
    return failures


class compressing_handler(quiet_handler):
    """Serves the page as a web host does: each file gzipped for a browser
    that takes it so (Content-Encoding), which Lighthouse expects."""

    def do_GET(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path) or "gzip" not in self.headers.get("Accept-Encoding", ""):
            super().do_GET()
            return
        with open(path, "rb") as file:
            body = gzip.compress(file.read(), 6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def check_lighthouse(folder):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(compressing_handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with tempfile.TemporaryDirectory() as scratch:
            report = os.path.join(scratch, "report.json")
            address = f"http://127.0.0.1:{server.server_port}/index.html?seed=1"
            subprocess.run([LIGHTHOUSE, address, "--quiet", "--output=json",
                            f"--output-path={report}",
                            "--only-categories=performance,accessibility,best-practices,seo",
                            "--chrome-flags=--headless=new --no-sandbox"],
                           check=True, timeout=300,
                           env=dict(os.environ, CHROME_PATH="/usr/bin/chromium"))
            with open(report, encoding="utf-8") as file:
                result = json.load(file)
    finally:
        server.shutdown()
        server.server_close()
    failures = 0
    for name, category in result["categories"].items():
        score = round(category["score"] * 100)
        needed = None if name == "performance" else 100
        print(f"Lighthouse {name}: {score}" + ("" if needed is None else f" (needs {needed})"))
        if needed is not None and score < needed:
            failures += 1
            for ref in category["auditRefs"]:
                audit = result["audits"][ref["id"]]
                if ref["weight"] > 0 and audit["score"] is not None and audit["score"] < 1:
                    print(f"  FAIL {ref['id']}: {audit['title']}")
    return failures


def main():
    folder = sys.argv[1]
    failures = check_axe(folder) + check_lighthouse(folder)
    if failures:
        print(f"{failures} finding(s)")
        sys.exit(1)


if __name__ == "__main__":
    main()
