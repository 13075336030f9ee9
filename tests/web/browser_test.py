#!/usr/bin/env python3
"""The web version of the book in a real browser: Debian's Chromium, headless,
driven through its WebDriver, against a server on 127.0.0.1 that the test
starts and stops.

    browser_test.py --site build-web/site --native build/picturebook --out build-web/browser-test

It asserts what the headless player's tests assert (the title appears, a tap
on read-and-play reaches the first page with narration playing and words
coloured, a turn reaches the next page, the jigsaw opens, the first page at
rest looks like the native player's screenshot), that broken content and
failed downloads are reported on screen, that the book opens again without a
network, and measures what the browser build costs. Screenshots and the
figures (figures.json) go to --out.
"""
import argparse
import io
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from PIL import Image, ImageChops
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "web"))
import serve  # noqa: E402

ARGS = None
WIDTH, HEIGHT = 1280, 720
FIGURES = {}


class Rules:
    """What the test server does instead of serving a file: per path, a body
    to send instead (broken content), or a number of failures to answer with
    (None: fail every time)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.broken = {}
        self.failures = {}
        self.offline = False
        self.served = []

    def clear(self):
        with self.lock:
            self.broken.clear()
            self.failures.clear()
            self.offline = False
            self.served.clear()

    def intercept(self, handler):
        path = handler.path.split("?")[0]
        with self.lock:
            if self.offline:
                handler.close_connection = True
                handler.connection.close()
                return True
            self.served.append(path)
            if path in self.broken:
                body = self.broken[path].encode()
                handler.send_response(200)
                handler.send_header("Content-Type", "application/json")
                handler.send_header("Content-Length", str(len(body)))
                handler.end_headers()
                handler.wfile.write(body)
                return True
            if path in self.failures:
                left = self.failures[path]
                if left is None or left > 0:
                    if left is not None:
                        self.failures[path] = left - 1
                    handler.send_error(503, "unavailable for the test")
                    return True
        return False


RULES = Rules()
SERVER = None


class Browser:
    """One headless Chromium with an empty profile."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="pb-chromium-")
        opts = webdriver.ChromeOptions()
        opts.binary_location = ARGS.chromium
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--window-size={WIDTH},{HEIGHT}",
                 f"--user-data-dir={self.profile}"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium will not start as root without it
        for f in flags:
            opts.add_argument(f)
        opts.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(ARGS.chromedriver), options=opts)
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 2})
        self.url = f"http://127.0.0.1:{SERVER.server_address[1]}/"

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def cdp(self, cmd, params=None):
        return self.driver.execute_cdp_cmd(cmd, params or {})

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self):
        self.driver.get(self.url)

    def until(self, pred, timeout, what):
        end = time.time() + timeout
        last = None
        while time.time() < end:
            try:
                last = pred()
                if last:
                    return last
            except Exception as e:  # the page may still be starting
                last = e
            time.sleep(0.05)
        raise AssertionError(f"timed out after {timeout} s waiting for {what} (last: {last}); "
                             f"errors on the page: {self.figures().get('errors')}")

    def figures(self):
        try:
            return self.js("return window.pbFigures ? pbFigures() : {}") or {}
        except Exception:
            return {}

    def state(self):
        return self.js("return pbStateDump()")

    def wait_for_book(self, timeout=90):
        """The title page is up; fails at once when the page reports an error."""
        def up():
            f = self.figures()
            if f.get("errors"):
                raise AssertionError("the page reports: " + " | ".join(f["errors"]))
            return self.js("return window.pbReady && pbReady()") and self.state().get("page") == "TITLE"
        end = time.time() + timeout
        while time.time() < end:
            if up():
                return
            time.sleep(0.05)
        raise AssertionError(f"the title did not appear within {timeout} s")

    def at_rest_on(self, page):
        s = self.state()
        return s.get("page") == page and s.get("turningState") == "IDLE" and s.get("animState") == "IDLE"

    def open_read_only_without_voice(self):
        """The title, the voice switched off, read-only: the first page, its words still."""
        self.open()
        self.wait_for_book()
        self.click("VoiceButton")
        time.sleep(0.3)
        self.turn_with("ReadOnlyButton", "BED")

    def centre(self, path):
        p = self.js("return pbCentreOf(arguments[0])", path)
        if "error" in p:
            raise AssertionError(f"cannot find {path}: {p['error']}")
        return p["x"], p["y"]

    def click(self, path, touch=False):
        x, y = self.centre(path)
        if touch:
            self.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
            time.sleep(0.1)
            self.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        else:
            self.cdp("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
            self.cdp("Input.dispatchMouseEvent",
                     {"type": "mousePressed", "x": x, "y": y, "button": "left", "buttons": 1, "clickCount": 1})
            time.sleep(0.1)
            self.cdp("Input.dispatchMouseEvent",
                     {"type": "mouseReleased", "x": x, "y": y, "button": "left", "buttons": 0, "clickCount": 1})

    def turn_with(self, button, page, timeout=20):
        self.click(button)
        self.until(lambda: self.at_rest_on(page), timeout, f"{button} to turn to {page}")

    def shot(self, name):
        png = self.cdp("Page.captureScreenshot", {"format": "png"})["data"]
        import base64
        data = base64.b64decode(png)
        path = os.path.join(ARGS.out, name)
        with open(path, "wb") as f:
            f.write(data)
        return Image.open(io.BytesIO(data)).convert("RGB")

    def report_shown(self):
        return self.js("var r = document.getElementById('report'); return r && !r.hidden ? r.innerText : ''")


def frame_figures(frames):
    """Median and worst of the frame interval and of the engine's work per frame, in ms."""
    if len(frames) < 3:
        return None
    gaps = [b["t"] - a["t"] for a, b in zip(frames, frames[1:])]
    work = [f["work"] for f in frames]
    return {"frames": len(frames), "intervalMedian": round(statistics.median(gaps), 2), "intervalWorst": round(max(gaps), 2),
            "workMedian": round(statistics.median(work), 2), "workWorst": round(max(work), 2)}


class BrowserCase(unittest.TestCase):
    def setUp(self):
        RULES.clear()
        self.b = Browser()

    def tearDown(self):
        try:
            for entry in self.b.driver.get_log("browser"):
                if entry.get("level") == "SEVERE":
                    print("  browser:", entry["message"][:300], file=sys.stderr)
        finally:
            self.b.close()


class BookInTheBrowserTest(BrowserCase):
    def test_title_then_reading_with_coloured_words_a_turn_and_the_jigsaw(self):
        b = self.b
        b.open()
        b.wait_for_book()
        up = b.state()["time"]  # the engine's clock: the one the book keeps time by
        time.sleep(3)  # the title's letters are all up after about 2.8 s
        b.shot("title.png")
        held = b.state()["time"] - up  # the theme tune's time so far, unheard
        # A tap (touch) on read-and-play: the first tap also lets the page sound.
        b.click("ReadAndPlayButton", touch=True)
        # Until then the browser held the sound, and the theme tune, begun
        # with the title, went on unheard: it is heard from where it is due,
        # not from its start.
        b.until(lambda: b.js("return Module.SDL2.audioContext.state") == "running", 5, "the sound to start")
        s = b.state()
        self.assertTrue(s["music"]["playing"])
        playing = {p["clip"]: p["position"] for p in s["audio"]["playing"]}
        self.assertIn(s["music"]["clip"], playing)
        self.assertGreater(playing[s["music"]["clip"]], held - 0.5, "the tune waited for the tap")
        b.until(lambda: b.at_rest_on("BED"), 20, "the turn to BED")
        self.assertEqual(b.state()["mode"], "READ_AND_PLAY")
        b.until(lambda: b.state()["narration"]["playing"], 10, "narration to play")
        b.until(lambda: b.state()["narration"]["word"] >= 3 and "<color=" in b.state()["textBox"]["text"], 10,
                "the spoken words to be coloured")
        b.shot("bed-mid-sentence.png")
        n = b.state()["narration"]
        first = (n["element"], n["position"])
        time.sleep(1.0)
        s = b.state()
        n = s["narration"]
        # The voice is heard: its clip moves on in real time (or the next passage has begun).
        self.assertTrue(n["element"] > first[0] or n["position"] > first[1] + 0.5, f"narration stays at {first}")
        self.assertTrue(s["textBox"]["shown"])
        b.js("pbFrameLog(true)")
        time.sleep(3)
        FIGURES["framesReading"] = frame_figures(b.js("return pbFrameLog(true)"))
        b.click("NextPageButton")
        b.until(lambda: b.at_rest_on("TREE"), 20, "the turn to TREE")
        FIGURES["framesTurn"] = frame_figures(b.js("return pbFrameLog(true)"))
        b.click("JigsawButton")
        b.until(lambda: b.state()["jigsaw"]["shown"], 10, "the jigsaw")
        time.sleep(2)
        b.shot("jigsaw.png")
        self.assertTrue(b.state()["jigsaw"]["puzzle"])
        self.assertEqual(b.figures()["errors"], [])

    def test_the_first_page_at_rest_looks_like_the_native_players(self):
        b = self.b
        b.open_read_only_without_voice()
        time.sleep(2)
        web = b.shot("bed-rest-web.png")
        native = native_shot(["frames 5", "click VoiceButton", "frames 10", "click ReadOnlyButton", "wait 4"],
                             "bed-rest-native.png")
        self.assertEqual(web.size, native.size)
        diff = ImageChops.difference(web, native).convert("L")
        hist = diff.histogram()
        pixels = web.size[0] * web.size[1]
        mean = sum(i * n for i, n in enumerate(hist)) / pixels
        far = sum(hist[48:]) / pixels
        FIGURES["bedRestDifference"] = {"meanLevel": round(mean, 2), "pixelsFarOff": round(far, 4)}
        self.assertLess(mean, 4.0, f"mean difference {mean:.2f} of 255")
        self.assertLess(far, 0.02, f"{far:.1%} of pixels differ by more than 48 of 255")

    def test_the_canvas_follows_the_window_through_a_turn_of_the_tablet(self):
        b = self.b
        b.open()
        b.wait_for_book()
        for w, h, name in ((800, 1280, "title-portrait.png"), (1024, 768, "title-4x3.png"), (WIDTH, HEIGHT, None)):
            b.cdp("Emulation.setDeviceMetricsOverride", {"width": w, "height": h, "deviceScaleFactor": 1, "mobile": False})
            b.until(lambda: b.js("return [Module.canvas.width, Module.canvas.height]") == [w, h], 10,
                    f"the canvas to be {w}x{h}")
            if name:
                time.sleep(1)
                self.assertEqual(b.shot(name).size, (w, h))
        # The book reads on in the window it is in.
        b.turn_with("ReadOnlyButton", "BED")
        self.assertEqual(b.figures()["errors"], [])

    def test_reads_through_to_the_credits_and_opens_links_only_in_a_new_tab(self):
        b = self.b
        b.open_read_only_without_voice()
        story = ["TREE", "DRESS_UP", "SEARCHING", "SEARCH", "FARMER_1", "STAMP_FARMER", "FARMER_2", "FLORIST_1",
                 "STAMP_FLORIST", "FLORIST_2", "SHOP_ARRIVAL", "SHOP_1", "STAMP_SHOP", "SHOP_2", "STAMP_FRUSTRATION",
                 "KIDS", "PARCEL", "LAUGHING", "CREDITS"]
        for page in story:
            stamping = b.state()["page"].startswith("STAMP_")
            b.turn_with("NextPageButton", page, timeout=30 if stamping else 20)
        b.js("window.pbOpened = []; window.open = function () { pbOpened.push([].slice.call(arguments)); return null; };")
        b.click("ProductLinkButton")
        # A link is for grown-ups: nothing opens until the check's sum is answered.
        check = b.until(lambda: b.state().get("grownUpCheck", {}).get("asking") and b.state()["grownUpCheck"], 5,
                        "the grown-up check")
        self.assertEqual(b.js("return pbOpened"), [])
        b.click("Book/Canvases/Credits/GrownUpCheck/Answer%d" % check["right"])
        opened = b.until(lambda: b.js("return pbOpened"), 5, "the link to open")
        self.assertEqual(len(opened), 1)
        url, target, features = opened[0]
        self.assertTrue(url.startswith("https://"), url)
        self.assertEqual(target, "_blank")
        self.assertIn("noopener", features)
        # Everything the page fetched came from its own origin.
        origins = b.js("return performance.getEntriesByType('resource').map(function (e) { return new URL(e.name).origin; })")
        self.assertEqual(set(origins), {b.url.rstrip("/")})
        self.assertEqual(b.figures()["errors"], [])


class FailuresInTheBrowserTest(BrowserCase):
    def test_broken_content_is_shown_on_screen_and_fails_the_title_check(self):
        RULES.broken["/book/scenes/Main.json"] = '{"objects": [ {"name": '
        b = self.b
        b.open()
        with self.assertRaises(AssertionError) as caught:
            b.wait_for_book(timeout=60)
        self.assertIn("scenes/Main.json", str(caught.exception))
        text = b.until(b.report_shown, 10, "the report on screen")
        self.assertIn("scenes/Main.json", text)
        shot = b.shot("broken-content.png")
        # Not a blank page: the report is drawn over the book.
        self.assertGreater(len(set(shot.getdata())), 50)

    def test_a_failed_download_is_tried_again_then_reported_and_the_book_recovers(self):
        RULES.failures["/book/scenes/Page_Bed.json"] = 2
        RULES.failures["/book/scenes/Page_Tree.json"] = None
        b = self.b
        b.open()
        b.wait_for_book()
        b.turn_with("ReadOnlyButton", "BED", timeout=30)
        # Tried again (the service worker, keeping the book, may have met one of the failures).
        self.assertGreaterEqual(b.js("return pbFetchTotals()")["retries"], 1)
        b.click("NextPageButton")
        text = b.until(b.report_shown, 30, "the failed download to be reported")
        self.assertIn("scenes/Page_Tree.json", text)
        # Not hung: frames go on while the book waits for the page.
        b.js("pbFrameLog(true)")
        time.sleep(2)
        self.assertGreater(len(b.js("return pbFrameLog(false)")), 3)
        with RULES.lock:
            del RULES.failures["/book/scenes/Page_Tree.json"]
        b.until(lambda: b.at_rest_on("TREE"), 30, "the book to turn once the page can be downloaded")

    def test_what_the_book_remembers_is_kept_by_the_browser(self):
        b = self.b
        b.open_read_only_without_voice()
        keys = b.until(lambda: b.js("return Object.keys(localStorage).filter(k => k.startsWith('picturebook/'))"),
                       10, "the settings to be kept in the browser's storage")
        # Under a key of this book's own, so that another book on the site keeps its own.
        self.assertEqual(len(keys), 1, keys)
        self.assertRegex(keys[0], r"^picturebook/book-[a-z0-9-]+-[0-9a-f]{8}\.json$")
        b.open()
        b.wait_for_book()
        self.assertFalse(b.state()["wantVoice"], "the voice switched off is on again after a reload")
        self.assertEqual(b.figures()["errors"], [])

    def test_opens_and_reads_again_without_a_network(self):
        b = self.b
        b.open()
        b.wait_for_book()
        b.until(lambda: b.figures().get("offline") == "ready", 180, "the book to be kept for offline reading")
        with RULES.lock:
            RULES.offline = True
        b.open_read_only_without_voice()
        b.turn_with("NextPageButton", "TREE")
        self.assertEqual(b.figures()["errors"], [])


class FiguresTest(BrowserCase):
    def test_cold_loads_to_the_title(self):
        b = self.b
        runs = []
        for _ in range(5):
            b.driver.get("about:blank")
            b.cdp("Network.clearBrowserCache")
            b.cdp("Storage.clearDataForOrigin", {"origin": b.url.rstrip("/"), "storageTypes": "all"})
            b.open()
            b.wait_for_book()
            runs.append(b.figures())
        with open(os.path.join(ARGS.site, "book-files.json")) as f:
            index = json.load(f)
        engine = sum(os.path.getsize(os.path.join(ARGS.site, n)) for n in ("picturebook.js", "picturebook.wasm", "page.js"))
        FIGURES["navigationToTitleMs"] = {"median": round(statistics.median(r["bookMs"] for r in runs)),
                                          "runs": [round(r["bookMs"]) for r in runs]}
        FIGURES["bookBytesBeforeTitle"] = runs[-1]["bytesBeforeBook"]
        FIGURES["bookFilesBeforeTitle"] = runs[-1]["filesBeforeBook"]
        FIGURES["engineBytes"] = engine
        FIGURES["bookBytesTotal"] = sum(f["size"] for f in index["files"])
        self.assertLess(statistics.median(r["bookMs"] for r in runs), 30000)


def native_shot(commands, name):
    """The same moment in the native headless player."""
    out = os.path.join(ARGS.out, name)
    script = os.path.join(ARGS.out, name + ".script")
    with open(script, "w") as f:
        f.write("\n".join(commands + [f"screenshot {out}", "quit"]) + "\n")
    subprocess.run([ARGS.native, "--content", os.path.join(ARGS.site, "book"), "--headless", "--size",
                    f"{WIDTH}x{HEIGHT}", "--script", script], check=True, capture_output=True,
                   env={**os.environ, "SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "dummy"})
    return Image.open(out).convert("RGB")


def main():
    global ARGS, SERVER
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site", default=os.path.join(ROOT, "build-web", "site"))
    ap.add_argument("--native", default=os.path.join(ROOT, "build", "picturebook"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build-web", "browser-test"))
    ap.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    ap.add_argument("--chromedriver", default=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    ap.add_argument("tests", nargs="*", help="test names (default: all)")
    ARGS = ap.parse_args()
    os.makedirs(ARGS.out, exist_ok=True)
    SERVER = serve.start_in_background(ARGS.site, RULES.intercept)
    try:
        loader = unittest.TestLoader()
        if ARGS.tests:
            suite = loader.loadTestsFromNames(ARGS.tests, sys.modules[__name__])
        else:
            suite = loader.loadTestsFromModule(sys.modules[__name__])
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        SERVER.shutdown()
        SERVER.server_close()
    with open(os.path.join(ARGS.out, "figures.json"), "w") as f:
        json.dump(FIGURES, f, indent=2)
    print(json.dumps(FIGURES, indent=2))
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    return 0 if failed == 0 and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
