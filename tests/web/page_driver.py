"""Drives arena's browser page in headless Chromium as a player would.

It serves the page folder on the loopback address, types into the terminal
widget with real key events, presses a key at every pause, and reads what
the game wrote (the page keeps it: arenaPage.transcript()). Used by the
browser test and the browser benchmark.
"""
import functools
import os
import http.server
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

CLEAR = "\x1b[H\x1b[2J"  # A clear in the page; a form feed in a pipe.
PATIENCE = 10  # Seconds that any one wait may take.


class quiet_handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class page_session:
    def __init__(self, page_folder):
        handler = functools.partial(quiet_handler, directory=page_folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        options = Options()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--window-size=1200,1000"):
            options.add_argument(argument)
        self.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"),
                                        options=options)

    def close(self):
        self.browser.quit()
        self.server.shutdown()

    def open(self, query="", first="line"):
        """Loads the page; the seconds until the game first waits, for the
        name ("line") or, in a replay, for a key at the first pause."""
        started = time.monotonic()
        self.browser.get(f"http://127.0.0.1:{self.server.server_port}/index.html{query}")
        self.wait_until(first)
        return time.monotonic() - started

    def open_file(self, folder):
        """Loads the page straight from its folder, with no server."""
        self.browser.get("file://" + os.path.abspath(folder) + "/index.html")
        self.wait_until("line")

    def page(self, call):
        return self.browser.execute_script(f"return arenaPage.{call};")

    def text_of(self, element_id):
        return self.browser.find_element(By.ID, element_id).text

    def click(self, element_id):
        self.browser.find_element(By.ID, element_id).click()

    def wait_until(self, state):
        """Waits until the game waits for a "line" or a "key", or has "ended"."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            if state == "ended" and self.page("ended()"):
                return True
            if state != "ended" and self.page("waiting()") == state:
                return True
            time.sleep(0.005)
        raise AssertionError(f"the game never waited for {state}:\n"
                             f"{self.page('transcript()')[-500:]}")

    def settle(self):
        """Waits until the page has taken every key typed so far, and the
        widget has drawn what they echoed."""
        self.browser.set_script_timeout(PATIENCE)
        self.browser.execute_async_script("arenaPage.settled().then(arguments[0]);")

    def fitted(self):
        """Waits until the page has fitted its terminal to the page as it
        stands."""
        self.browser.set_script_timeout(PATIENCE)
        self.browser.execute_async_script("pageLayout.fitted().then(arguments[0]);")

    def type(self, keys):
        self.browser.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea").send_keys(keys)

    def give(self, text):
        """Hands text to the terminal as typed input (xterm.js's own input),
        for what real key events cannot carry: characters past U+FFFF."""
        self.browser.execute_script("arenaPage.terminal.input(arguments[0]);", text)

    def answer(self, line):
        """Types one line and Enter: with real keys where ChromeDriver can
        send them (the Basic Multilingual Plane), through the widget's input
        otherwise."""
        if all(ord(character) <= 0xFFFF for character in line):
            self.type(line + Keys.ENTER)
        else:
            self.give(line + "\r")

    def viewport(self, width, height):
        """Gives the page a window of width x height CSS pixels, until reset."""
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def zoomed_viewport(self, width, height, scale):
        """A window of width x height CSS pixels, each scale device pixels
        wide: the browser's zoom of a window scale times as large."""
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})

    def touch_viewport(self, width, height):
        """A phone's screen of width x height CSS pixels, with a touch screen."""
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2, "mobile": True})
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {
            "enabled": True, "maxTouchPoints": 1})

    def reset_viewport(self):
        self.browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent",
                                     {"type": kind, "touchPoints": points})

    def answers_ready(self):
        """Waits until the answers' buttons of the question asked take a
        press: a double tap's time after they came."""
        deadline = time.monotonic() + PATIENCE
        while not self.browser.execute_script("return pageAnswers.takesPresses();"):
            if time.monotonic() > deadline:
                raise AssertionError("the answers never took a press")
            time.sleep(0.01)

    def tap(self, selector):
        """Touches the middle of the first element that selector finds, as a
        finger does: down and up, with no key and no mouse; an answer's
        button or field once it takes a press."""
        if selector.startswith(("#answers", "#name-field")):
            self.answers_ready()
        x, y = self.browser.execute_script("""
            const element = document.querySelector(arguments[0]);
            element.scrollIntoView({ block: 'nearest' });
            const box = element.getBoundingClientRect();
            return [box.left + box.width / 2, box.top + box.height / 2];""", selector)
        self.touch("touchStart", x, y)
        self.touch("touchEnd", x, y)

    def swipe(self, x, from_y, to_y, steps=5):
        """A finger's drag from (x, from_y) to (x, to_y)."""
        self.touch("touchStart", x, from_y)
        for step in range(1, steps + 1):
            self.touch("touchMove", x, from_y + (to_y - from_y) * step / steps)
        self.touch("touchEnd", x, to_y)

    def play(self, answers):
        """Answers each question in turn with the next line and each pause
        with a key, until the game ends, or asks once the lines are all
        given; returns what the game wrote."""
        lines = answers.split("\n")
        deadline = time.monotonic() + 120
        while not self.page("ended()") and time.monotonic() < deadline:
            waiting, waits = self.browser.execute_script(
                "return [arenaPage.waiting(), arenaPage.waits()];")
            if waiting == "key":
                self.type("x")
            elif waiting == "line" and not lines:
                return self.page("transcript()")
            elif waiting == "line":
                self.answer(lines.pop(0))
            else:
                time.sleep(0.002)
                continue
            # The keystroke is taken, and the game goes on to its next wait.
            while (self.page("waits()") == waits and not self.page("ended()")
                   and time.monotonic() < deadline):
                time.sleep(0.002)
        if not self.page("ended()"):
            raise AssertionError("the game did not end")
        return self.page("transcript()")

    def answer_lines(self, lines):
        """Answers each question in turn with the next of lines and each
        pause with a key, and stops when the game asks a question that the
        lines no longer answer."""
        lines = list(lines)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            waiting, waits = self.browser.execute_script(
                "return [arenaPage.waiting(), arenaPage.waits()];")
            if waiting == "line" and not lines:
                return
            if waiting == "key":
                self.type("x")
            elif waiting == "line":
                self.answer(lines.pop(0))
            else:
                if self.page("ended()"):
                    raise AssertionError("the game ended before its question")
                time.sleep(0.002)
                continue
            while (self.page("waits()") == waits and not self.page("ended()")
                   and time.monotonic() < deadline):
                time.sleep(0.002)
        raise AssertionError("the game never came to its question")

    def play_in_page(self, answers):
        """Plays as play() does, but from a loop inside the page, as fast as
        the page takes keys (through the widget's own input); returns the
        milliseconds the game took."""
        self.browser.set_script_timeout(300)
        return self.browser.execute_async_script("""
            const lines = arguments[0];
            const done = arguments[arguments.length - 1];
            const tick = new MessageChannel();
            const started = performance.now();
            let next = 0;
            let answered = -1;
            tick.port1.onmessage = () => {
              if (arenaPage.ended()) {
                done(performance.now() - started);
                return;
              }
              const waiting = arenaPage.waiting();
              if (waiting !== null && arenaPage.waits() !== answered) {
                answered = arenaPage.waits();
                arenaPage.terminal.input(waiting === 'key' ? 'x' : lines[next++] + '\\r');
              }
              tick.port2.postMessage(0);
            };
            tick.port2.postMessage(0);""", answers.splitlines())
