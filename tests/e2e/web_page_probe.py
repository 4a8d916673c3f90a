#!/usr/bin/env python3
"""Checks korval's web page as a real browser draws it, against the bulletin files of the same run.

  web_page_probe.py PAGE BULLETIN_DIR NAME... [--ansilove-dir DIR]

Opens PAGE in headless Chromium ($CHROMIUM, default chromium), driven over the DevTools protocol on
a pipe (--remote-debugging-pipe: the standard library needs no websocket), and reads back, for
every character of every <pre> block, the glyph, its computed colour and its box on the screen.
Each block must show one bulletin NAME, in order: its .BBS rows (without the host's lead-in and
trailer lines) decoded from code page 437, in an 80-column grid of equal cells whose frames join
from row to row. With --ansilove-dir, each cell's colour is compared with the foreground ansilove
drew in that cell of DIR/NAME.png, its picture of the .CLR file. The page must load nothing but
itself and fit a 360-pixel phone window without a scroll bar. Prints what it compared; exits 1 on
the first class of fault, with the first cells that differ, or when Chromium ends or stops
answering (its standard error shown); exits 77 when Chromium cannot start its sandbox here.
"""
import fcntl
import json
import os
import select
import struct
import subprocess
import sys
import tempfile
import zlib

PC_COLOURS = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
HOST_CONTROLS = b"\x0c\x02\x03\x10"

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def nearest_pc_colour(rgb):
    return min(range(16), key=lambda n: sum((a - b) ** 2 for a, b in zip(PC_COLOURS[n], rgb)))


def bulletin_rows(path):
    """The rows of a .BBS file that a caller sees, as Unicode text."""
    with open(path, "rb") as f:
        data = f.read()
    lines = data.split(b"\r\n")
    assert lines[-1] == b"", path + " does not end in CR LF"
    rows = []
    for line in lines[:-1]:
        if line and all(b in HOST_CONTROLS for b in line):
            continue
        # Python's code page 437 gives the control bytes as controls; the screen shows NUL blank.
        rows.append(line.replace(b"\0", b" ").decode("cp437"))
    return rows


def read_png(path):
    """Width, height and rows of (r, g, b) of a palette PNG as ansilove writes it."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, chunks, palette, idat = 8, {}, [], b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            chunks["IHDR"] = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour_type, _, _, interlace = chunks["IHDR"]
    # Palette pictures (ansilove's) and 8-bit RGB or RGBA ones (Chromium's screenshots).
    channels = {3: 1, 2: 3, 6: 4}[colour_type]
    assert interlace == 0 and (depth == 8 or colour_type == 3), chunks["IHDR"]
    raw = zlib.decompress(idat)
    stride = (width * depth * channels + 7) // 8
    step = max(1, depth * channels // 8)
    previous = bytearray(stride)
    pixels, at = [], 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        if colour_type != 3:
            pixels.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
            continue
        per_byte = 8 // depth
        row = []
        for x in range(width):
            byte = line[x // per_byte]
            shift = 8 - depth * (x % per_byte + 1)
            row.append(palette[(byte >> shift) & ((1 << depth) - 1)])
        pixels.append(row)
    return width, height, pixels


def ansilove_cell_colours(path):
    """Per 8x16 cell of ansilove's picture: the PC colour of its foreground, or None for a cell
    with no pixel but the black background."""
    width, height, pixels = read_png(path)
    cells = []
    for top in range(0, height - 15, 16):
        row = []
        for left in range(0, width - 7, 8):
            counts = {}
            for y in range(top, top + 16):
                for x in range(left, left + 8):
                    rgb = pixels[y][x]
                    if rgb != (0, 0, 0):
                        counts[rgb] = counts.get(rgb, 0) + 1
            row.append(nearest_pc_colour(max(counts, key=counts.get)) if counts else None)
        cells.append(row)
    return cells


# A browser that neither answers nor ends in this long is stuck (it answers in well under a second
# on an idle machine; this leaves room for a machine busy with other work).
SILENCE_LIMIT = 120
# Chromium's words when it cannot start its sandbox here (a non-root user in a container without
# user namespaces, and no setuid helper): the page cannot be drawn on this machine.
NO_SANDBOX = ("No usable sandbox", "The SUID sandbox helper binary")
# The exit code for that, which the test passes on as its own skip.
CANNOT_RUN = 77


class BrowserCannotRun(Exception):
    """Chromium cannot start on this machine; the message says why."""


class Browser:
    """Headless Chromium on a DevTools pipe: commands on fd 3, answers and events on fd 4. Its
    standard error goes to a file, shown when it ends or stops answering."""

    def __init__(self, chromium):
        self.profile = tempfile.mkdtemp(prefix="korval-chromium-")
        self.log_path = os.path.join(self.profile, "chromium.err")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        # The browser's ends sit above 10 until the child moves them to 3 and 4, so that neither
        # is overwritten by the other's move; the probe keeps only its own two ends, so that the
        # answers pipe reads its end as soon as Chromium and its helpers are gone.
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()
        commands_read, answers_write = fd_above_10(commands_read), fd_above_10(answers_write)

        def child_pipes():
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        try:
            with open(self.log_path, "wb") as log:
                self.process = subprocess.Popen([chromium] + flags, preexec_fn=child_pipes, pass_fds=(3, 4),
                                                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        finally:
            os.close(commands_read)
            os.close(answers_write)
        self.buffer, self.next_id, self.events = b"", 0, []
        self.session = None

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def stopped(self, why):
        """The exception for a browser that ended or went silent, with its standard error."""
        text = self.log()
        shown = "\n".join("  chromium: " + line for line in text.splitlines()[-20:])
        message = f"{why}; its standard error:\n{shown or '  (nothing)'}"
        if any(words in text for words in NO_SANDBOX):
            return BrowserCannotRun(message)
        return RuntimeError(message)

    def send(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        try:
            os.write(self.commands, json.dumps(message).encode() + b"\0")
        except BrokenPipeError:
            raise self.stopped(f"chromium closed its DevTools pipe before {method}") from None
        while True:
            answer = self.receive()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer["result"]
            self.events.append(answer)

    def receive(self):
        while b"\0" not in self.buffer:
            ready, _, _ = select.select([self.answers], [], [], SILENCE_LIMIT)
            if not ready:
                state = "ended" if self.process.poll() is not None else "is still running"
                raise self.stopped(f"chromium sent nothing for {SILENCE_LIMIT} s and {state}")
            chunk = os.read(self.answers, 1 << 16)
            if not chunk:
                code = self.process.poll()
                raise self.stopped("chromium closed its DevTools pipe"
                                   + (f" and ended with exit code {code}" if code is not None else ""))
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def wait_for_event(self, method):
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                return self.events.pop(i)
        while True:
            event = self.receive()
            if event.get("method") == method:
                return event
            self.events.append(event)

    def close(self):
        try:
            self.send("Browser.close", session=False)
        except (RuntimeError, BrowserCannotRun, OSError):
            pass
        os.close(self.commands)
        os.close(self.answers)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        subprocess.run(["rm", "-rf", self.profile], check=False)


def fd_above_10(fd):
    high = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return high


# Every character of every <pre>: its glyph, the colour computed for it, and its box.
READ_CELLS = r"""
(() => {
  const blocks = [];
  for (const pre of document.querySelectorAll('pre')) {
    const rows = [[]];
    const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const colour = getComputedStyle(node.parentElement).color;
      const text = node.data;
      let offset = 0;
      for (const glyph of text) {
        if (glyph === '\n') { rows.push([]); offset += 1; continue; }
        const range = document.createRange();
        range.setStart(node, offset);
        range.setEnd(node, offset + glyph.length);
        const box = range.getBoundingClientRect();
        rows[rows.length - 1].push([glyph, colour, box.left, box.top, box.width, box.height]);
        offset += glyph.length;
      }
    }
    if (rows[rows.length - 1].length === 0) rows.pop();
    const style = getComputedStyle(pre);
    blocks.push({rows, background: style.backgroundColor, lineHeight: style.lineHeight,
                 fontSize: style.fontSize, left: pre.getBoundingClientRect().left,
                 width: pre.getBoundingClientRect().width});
  }
  return JSON.stringify({blocks, bodyBackground: getComputedStyle(document.body).backgroundColor,
                         title: document.title, lang: document.documentElement.lang,
                         scripts: document.scripts.length,
                         scrollWidth: document.documentElement.scrollWidth,
                         innerWidth: window.innerWidth});
})()
"""


def parse_rgb(text):
    inside = text[text.index("(") + 1:text.index(")")]
    return tuple(int(float(v)) for v in inside.split(",")[:3])


def open_page(browser, url, width, height):
    target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)
    attached = browser.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                            session=False)
    browser.session = attached["sessionId"]
    browser.send("Page.enable")
    browser.send("Network.enable")
    browser.send("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 500})
    browser.send("Page.navigate", {"url": url})
    browser.wait_for_event("Page.loadEventFired")
    # The window made as tall as the page, so that the screenshot shows the layout measured.
    tall = browser.send("Runtime.evaluate", {"expression": "document.documentElement.scrollHeight",
                                             "returnByValue": True})["result"]["value"]
    browser.send("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": max(height, tall), "deviceScaleFactor": 1, "mobile": width < 500})
    value = browser.send("Runtime.evaluate", {"expression": READ_CELLS, "returnByValue": True})
    shot = browser.send("Page.captureScreenshot", {"format": "png"})
    with tempfile.NamedTemporaryFile(suffix=".png", delete=False) as f:
        f.write(__import__("base64").b64decode(shot["data"]))
    global screenshot
    screenshot = read_png(f.name)
    os.unlink(f.name)
    requests = [e["params"]["request"]["url"] for e in browser.events
                if e.get("method") == "Network.requestWillBeSent"]
    browser.events.clear()
    return json.loads(value["result"]["value"]), requests


def check_page(name, page, requests, expected_rows, ansilove, phone, window_width):
    url_requests = [r for r in requests if not r.startswith("data:")]
    if len(url_requests) != 1:
        fail(f"{name}: the page loaded {len(url_requests)} things, not only itself: {url_requests}")
    if page["scripts"] != 0:
        fail(f"{name}: the page holds {page['scripts']} scripts")
    if page["lang"] != "en":
        fail(f"{name}: lang is {page['lang']!r}")
    if parse_rgb(page["bodyBackground"]) != (0, 0, 0):
        fail(f"{name}: the background is {page['bodyBackground']}")
    # A phone's browser widens its layout to what overflows, so the window is the measure.
    if page["scrollWidth"] > window_width or page["innerWidth"] > window_width:
        fail(f"{name}: the page is {page['scrollWidth']} pixels wide in a {window_width}-pixel window")
    blocks = page["blocks"]
    if len(blocks) != len(expected_rows):
        fail(f"{name}: {len(blocks)} blocks on the page, {len(expected_rows)} bulletins")
        return 0
    cells = 0
    for b, (block, (bulletin, rows)) in enumerate(zip(blocks, expected_rows)):
        shown = ["".join(cell[0] for cell in row) for row in block["rows"]]
        if shown != rows:
            first = next((i for i, (a, e) in enumerate(zip(shown, rows)) if a != e), min(len(shown), len(rows)))
            fail(f"{name}: {bulletin}: row {first + 1} shows {shown[first] if first < len(shown) else None!r}, "
                 f"the .BBS has {rows[first] if first < len(rows) else None!r}")
            continue
        if parse_rgb(block["background"]) != (0, 0, 0):
            fail(f"{name}: {bulletin}: block background {block['background']}")
        # One grid: every cell as wide as the others, at its column's place, rows one line apart.
        first, last = block["rows"][0][0], block["rows"][0][-1]
        cell_width = (last[2] - first[2]) / (len(block["rows"][0]) - 1)
        line = (block["rows"][-1][0][3] - first[3]) / (len(block["rows"]) - 1)
        bad = []
        for r, row in enumerate(block["rows"]):
            for c, (glyph, colour, left, top, width, height) in enumerate(row):
                cells += 1
                if abs(left - (first[2] + c * cell_width)) > 0.5 or abs(top - (first[3] + r * line)) > 0.5 \
                        or abs(width - cell_width) > 0.5:
                    bad.append((r + 1, c + 1, glyph, round(left, 2), round(top, 2), round(width, 2)))
        if bad:
            fail(f"{name}: {bulletin}: {len(bad)} cells off the grid of {cell_width:.2f}x{line:.2f}, first {bad[:3]}")
        # Glyphs reach their neighbours above and below (the screenshot shows the lines join).
        if any(cell[5] < line - 0.5 for row in block["rows"] for cell in row):
            fail(f"{name}: {bulletin}: glyph boxes are shorter than a row ({line:.2f} pixels)")
        widest = max(len(row) for row in block["rows"])
        if abs(block["width"] - max(80, widest) * cell_width) > 1:
            fail(f"{name}: {bulletin}: the block is {block['width']:.1f} pixels, not {max(80, widest)} cells")
        check_frame_joins(name, bulletin, block, cell_width, line)
        if phone and block["left"] + block["width"] > window_width:
            fail(f"{name}: {bulletin}: the block runs past the phone's window")
        if ansilove is not None:
            picture = ansilove[bulletin]
            differ, compared = [], 0
            for r, row in enumerate(block["rows"]):
                for c, cell in enumerate(row):
                    drawn = picture[r][c] if r < len(picture) and c < len(picture[r]) else None
                    if cell[0] == " " or drawn is None:
                        continue
                    compared += 1
                    colour = PC_COLOURS.index(parse_rgb(cell[1])) if parse_rgb(cell[1]) in PC_COLOURS else None
                    if colour != drawn:
                        differ.append((r + 1, c + 1, cell[0], colour, drawn))
            if differ:
                fail(f"{name}: {bulletin}: {len(differ)} of {compared} cells differ from ansilove's colour "
                     f"(row, column, glyph, page, ansilove): {differ[:5]}")
            print(f"{name}: {bulletin}: {compared} drawn cells coloured as ansilove draws the .CLR")
    return cells


screenshot = None


def check_frame_joins(name, bulletin, block, cell_width, line):
    """The outer frame's left edge, column 1 from the second row to the last but one, is one
    unbroken line of lit pixels in the screenshot: no gap between the rows."""
    width, height, pixels = screenshot
    rows = block["rows"]
    top = rows[1][0][3]
    bottom = rows[-2][0][3] + line
    left = rows[1][0][2]
    lit_columns = []
    for x in range(int(left), int(left + cell_width) + 1):
        if x < width and all(sum(pixels[y][x]) > 60 for y in range(int(top + 1), int(bottom - 1)) if y < height):
            lit_columns.append(x)
    if not lit_columns:
        dark = [y for y in range(int(top + 1), int(bottom - 1))
                if all(sum(pixels[y][x]) <= 60 for x in range(int(left), int(left + cell_width) + 1))]
        fail(f"{name}: {bulletin}: the frame's left edge is broken, first dark pixel rows {dark[:5]}")


def main():
    args = sys.argv[1:]
    ansilove_dir = None
    if "--ansilove-dir" in args:
        at = args.index("--ansilove-dir")
        ansilove_dir = args[at + 1]
        del args[at:at + 2]
    page_path, bulletin_dir, names = args[0], args[1], args[2:]
    expected = [(n, bulletin_rows(os.path.join(bulletin_dir, n + ".BBS"))) for n in names]
    ansilove = None
    if ansilove_dir:
        ansilove = {n: ansilove_cell_colours(os.path.join(ansilove_dir, n + ".png")) for n in names}
    browser = Browser(os.environ.get("CHROMIUM", "chromium"))
    try:
        url = "file://" + os.path.abspath(page_path)
        for name, width, height, phone in (("desktop 1024x768", 1024, 768, False),
                                           ("phone 360x640", 360, 640, True)):
            page, requests = open_page(browser, url, width, height)
            cells = check_page(name, page, requests, expected, ansilove, phone, width)
            print(f"{name}: {len(page['blocks'])} blocks, {cells} cells read back, "
                  f"font {page['blocks'][0]['fontSize'] if page['blocks'] else '?'}, title {page['title']!r}")
    except BrowserCannotRun as error:
        print(f"Chromium cannot run here: {error}", file=sys.stderr)
        return CANNOT_RUN
    except RuntimeError as error:
        fail(str(error))
    finally:
        browser.close()
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
