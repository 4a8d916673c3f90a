#!/usr/bin/env python3
"""Checks korval's web page with its history as a real browser shows it, against history.json.

  web_history_probe.py PAGE HISTORY_JSON [--axe AXE_JS] [--screenshots DIR]

Opens PAGE in headless Chromium ($CHROMIUM) through web_page_probe's DevTools pipe, at 360 and at
1280 pixels wide, and checks: the smallest font of any text outside the bulletin pictures (at
least 14 CSS pixels), nothing wider than the window, the pictures scaled to the phone's window and
at full size (16 pixels) in the wide one, hidden from assistive technology with a table of their
figures after each, and every chart table's figures equal to what history.json holds (summed here,
night by night and month by month, on its own). With --axe, axe-core runs in the page for WCAG 2.1
A and AA (the colour contrast inside the pictures excepted: they keep the sysop's colours). With
--screenshots, each width's whole page is saved as history-WIDTH.png. Prints what it measured;
exits 1 on a fault.
"""
import base64
import datetime
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page_probe  # noqa: E402  the DevTools pipe

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


KEYWORD_CALLER = "CALLER"
SPEEDS = ["2400", "9600", "12000", "14400", "16800", "19200", "21600", "24000", "26400", "28800"]
NODES = [f"NODE {n}" for n in range(1, 9)]
DOORS = "ABCDEFHIJKLMNOPRSTUVWXYZ"


def expected_tables(history):
    """The chart tables as history.json gives them: each a list of rows of cell texts."""
    by_night, by_month = {}, {}

    def add(table, key, activity):
        sums = table.setdefault(key, {})
        for name, count in activity["keywords"].items():
            sums[name] = sums.get(name, 0) + count

    floor = None
    for month in history["months"]:
        add(by_month, month["month"], month["activity"])
        floor = datetime.date.fromisoformat(month["month"] + "-01")
    for night in history["nights"]:
        add(by_night, night["night"], night["activity"])
        add(by_month, night["night"][:7], night["activity"])
        floor = datetime.date.fromisoformat(night["night"])
    newest = floor
    for run in history["runs"]:
        day = datetime.date.fromisoformat(run["time"][:10])
        # A clock set back: the run stays on the night of the run before it.
        newest = day if floor is None or day > floor else floor
        floor = newest
        by_night.setdefault(newest.isoformat(), {})
        if run["since_last_run"] is not None:
            add(by_night, newest.isoformat(), run["since_last_run"])
            add(by_month, newest.isoformat()[:7], run["since_last_run"])
    nights = [(newest - datetime.timedelta(days=d)).isoformat() for d in range(30, -1, -1)]
    months = []
    year, month = newest.year, newest.month
    for _ in range(24):
        months.insert(0, f"{year:04d}-{month:02d}")
        year, month = (year, month - 1) if month > 1 else (year - 1, 12)
    recent = {}
    for night in nights[1:]:
        for name, count in by_night.get(night, {}).items():
            recent[name] = recent.get(name, 0) + count
    tables = {
        "Calls per night": [[n, str(by_night.get(n, {}).get(KEYWORD_CALLER, 0))] for n in nights],
        "Calls per month": [[m, str(by_month.get(m, {}).get(KEYWORD_CALLER, 0))] for m in months],
        "Connections by modem speed (bps) and month":
            [[m] + [str(by_month.get(m, {}).get(s + " BPS", 0)) for s in SPEEDS] for m in months[-12:]],
    }
    total = sum(recent.get(n, 0) for n in NODES)
    tables["Log lines naming each node"] = [
        [f"Node {i + 1}", str(recent.get(n, 0)), f"{100.0 * recent.get(n, 0) / total if total else 0:.1f}%"]
        for i, n in enumerate(NODES)]
    doors = [(f"Door {d}", recent.get(f"EXECUTED DOOR {d}", 0)) for d in DOORS]
    doors = sorted([d for d in doors if d[1] > 0], key=lambda d: -d[1])[:10]
    tables["Door runs"] = [[name, str(count)] for name, count in doors]
    return tables


MEASURE = r"""
(() => {
  const hidden = el => el.closest('pre.screen, svg, [aria-hidden="true"]');
  let smallest = null, where = '', counted = 0;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.data.trim()) continue;
    const el = node.parentElement;
    if (hidden(el)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    if (range.getBoundingClientRect().width === 0) continue;
    const size = parseFloat(getComputedStyle(el).fontSize);
    counted += 1;
    if (smallest === null || size < smallest) { smallest = size; where = el.tagName + ': ' + node.data.trim().slice(0, 40); }
  }
  const svgText = [...document.querySelectorAll('svg text')].map(t => parseFloat(getComputedStyle(t).fontSize));
  const pres = [...document.querySelectorAll('pre')].map(p => {
    const box = p.getBoundingClientRect();
    return {hidden: p.getAttribute('aria-hidden'), fontSize: parseFloat(getComputedStyle(p).fontSize),
            left: box.left, right: box.right,
            nextTable: p.nextElementSibling && p.nextElementSibling.tagName === 'TABLE' ?
              p.nextElementSibling.rows.length : 0};
  });
  const tables = [...document.querySelectorAll('table')].map(t => ({
    caption: t.caption ? t.caption.textContent : '',
    scopes: [...t.querySelectorAll('th')].every(th => th.hasAttribute('scope')),
    rows: [...t.tBodies[0].rows].map(r => [...r.cells].map(c => c.textContent))}));
  return JSON.stringify({smallest, where, counted, svgText, pres, tables,
                         title: document.title, time: (document.querySelector('time') || {}).textContent,
                         scrollWidth: document.documentElement.scrollWidth, innerWidth: window.innerWidth});
})()
"""

AXE_RUN = r"""
(async () => {
  const tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
  const all = await axe.run(document, {runOnly: {type: 'tag', values: tags},
                                       rules: {'color-contrast': {enabled: false}}});
  const contrast = await axe.run({exclude: [['pre.screen']]}, {runOnly: {type: 'rule', values: ['color-contrast']}});
  const violations = all.violations.concat(contrast.violations).map(v => ({
    id: v.id, impact: v.impact, nodes: v.nodes.length, first: v.nodes[0] ? v.nodes[0].target.join(' ') : ''}));
  return JSON.stringify({violations, passes: all.passes.length + contrast.passes.length,
                         version: axe.version});
})()
"""


def evaluate(browser, expression, awaiting=False):
    result = browser.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                               "awaitPromise": awaiting})
    if "exceptionDetails" in result:
        raise RuntimeError(json.dumps(result["exceptionDetails"])[:400])
    return result["result"]["value"]


def show(browser, url, width):
    target = browser.send("Target.createTarget", {"url": "about:blank"}, session=False)
    attached = browser.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True},
                            session=False)
    browser.session = attached["sessionId"]
    browser.send("Page.enable")
    browser.send("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": 800, "deviceScaleFactor": 1, "mobile": width < 500})
    browser.send("Page.navigate", {"url": url})
    browser.wait_for_event("Page.loadEventFired")
    browser.events.clear()


def main():
    args = sys.argv[1:]
    axe_js = screenshots = None
    if "--axe" in args:
        at = args.index("--axe")
        axe_js = args[at + 1]
        del args[at:at + 2]
    if "--screenshots" in args:
        at = args.index("--screenshots")
        screenshots = args[at + 1]
        del args[at:at + 2]
    page, history_path = args
    with open(history_path) as f:
        history = json.load(f)
    expected = expected_tables(history)
    browser = web_page_probe.Browser(os.environ.get("CHROMIUM", "chromium"))
    try:
        url = "file://" + os.path.abspath(page)
        for width in (360, 1280):
            name = f"{width} px"
            show(browser, url, width)
            shown = json.loads(evaluate(browser, MEASURE))
            print(f"{name}: smallest text {shown['smallest']} px ({shown['where']}) of {shown['counted']} texts, "
                  f"chart words {min(shown['svgText']) if shown['svgText'] else '-'} px, pictures "
                  f"{sorted(set(p['fontSize'] for p in shown['pres']))} px, page {shown['scrollWidth']} px wide")
            if shown["smallest"] is None or shown["smallest"] < 14:
                fail(f"{name}: text of {shown['smallest']} px: {shown['where']}")
            if shown["svgText"] and min(shown["svgText"]) < 14:
                fail(f"{name}: chart words of {min(shown['svgText'])} px")
            if shown["scrollWidth"] > width or shown["innerWidth"] > width:
                fail(f"{name}: the page is {shown['scrollWidth']} px wide")
            for p in shown["pres"]:
                if p["hidden"] != "true":
                    fail(f"{name}: a bulletin picture is not hidden from assistive technology")
                if p["nextTable"] == 0:
                    fail(f"{name}: a bulletin picture without its table of figures after it")
                if p["right"] > width or p["left"] < 0:
                    fail(f"{name}: a bulletin picture runs past the window ({p['left']}..{p['right']})")
                if width == 1280 and p["fontSize"] != 16:
                    fail(f"{name}: the picture is at {p['fontSize']} px, not its full 16")
            if "The board over time" not in evaluate(browser, "document.body.innerText"):
                fail(f"{name}: no section on the board over time")
            if shown["time"] not in shown["title"]:
                fail(f"{name}: the title {shown['title']!r} does not give the time {shown['time']!r}")
            tables = {t["caption"]: t for t in shown["tables"]}
            for caption, rows in expected.items():
                table = tables.get(caption)
                if table is None:
                    fail(f"{name}: no table {caption!r}")
                    continue
                if not table["scopes"]:
                    fail(f"{name}: {caption}: a header cell without scope")
                if table["rows"] != rows:
                    first = next((i for i, (a, b) in enumerate(zip(table["rows"], rows)) if a != b), None)
                    fail(f"{name}: {caption}: the page shows {table['rows'][first] if first is not None else len(table['rows'])}"
                         f", history.json gives {rows[first] if first is not None else len(rows)}")
            if width == 360:
                print(f"{name}: {len(expected)} chart tables equal to history.json "
                      f"({sum(len(r) for r in expected.values())} rows)")
            if axe_js:
                with open(axe_js) as f:
                    evaluate(browser, f.read())
                result = json.loads(evaluate(browser, AXE_RUN, awaiting=True))
                for v in result["violations"]:
                    fail(f"{name}: axe-core {v['id']} ({v['impact']}) on {v['nodes']} elements, first {v['first']}")
                print(f"{name}: axe-core {result['version']}: {len(result['violations'])} violations of WCAG 2.1 "
                      f"A and AA, {result['passes']} rules passed")
            if screenshots:
                tall = evaluate(browser, "document.documentElement.scrollHeight")
                browser.send("Emulation.setDeviceMetricsOverride",
                             {"width": width, "height": tall, "deviceScaleFactor": 1, "mobile": width < 500})
                shot = browser.send("Page.captureScreenshot", {"format": "png"})
                with open(os.path.join(screenshots, f"history-{width}.png"), "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
    finally:
        browser.close()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
