#!/bin/bash
# The web page in a real browser: korval --web on the sample BBS, then headless Chromium draws
# index.html and web_page_probe.py reads every character back through the DevTools protocol (its
# glyph, computed colour and box) and compares it with the .BBS rows, ansilove's picture of each
# .CLR file, an 80-column grid whose frames join, a phone's window and a page that fetches
# nothing; stats.json is checked against docs/stats.schema.json and the bulletins' figures.
# Skipped (exit 77) where Chromium is not installed (tools/setup.sh --test installs it) or cannot
# start its sandbox; a browser that ends or stops answering otherwise fails the test at once, with
# what it wrote on its standard error.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}"

chromium=$(command -v "${CHROMIUM:-chromium}" || true)
if [ -z "$chromium" ]; then
  echo "skipped: no chromium (apt-get install -y chromium)"
  exit 77
fi
for tool in python3 ansilove; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed (tools/setup.sh --test)"; e2e_finish; }
done
python3 -c 'import jsonschema' 2>/dev/null || fail "python3-jsonschema is not installed (tools/setup.sh --test)"

copy_sample_bbs web
web="$E2E_DIR/web/www"
# shellcheck disable=SC2046
run_korval $(bbs_env) "$E2E_DIR/run.out" "$E2E_DIR/run.err" -- "$KORVAL_BIN" --web "$web"
check "the run's exit code" 0 "$EXIT_CODE"
check "nothing on standard error" "" "$(cat "$E2E_DIR/run.err")"
check "the web directory" "history.csv history.json index.html stats.json" "$(ls "$web" | tr '\n' ' ' | sed 's/ $//')"
check_contains "the notice" "Creating Web Page" "$(cat "$E2E_DIR/run.out")"

# The figures: valid against the schema, and the same as the bulletins print.
python3 - "$KORVAL_SOURCE_DIR/docs/stats.schema.json" "$web/stats.json" "$BULLETINS" <<'PY' || fail "stats.json"
import json, re, sys
import jsonschema
schema, stats = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
jsonschema.validate(stats, schema)
def figure(name, label):
    text = open(f"{sys.argv[3]}/{name}.BBS", "rb").read().decode("cp437")
    return re.search(re.escape(label) + r" *(-?\d+|[A-Z])", text).group(1)
pairs = [("MODEM", "Total Calls:", stats["keywords"]["CALLER"]),
         ("MODEM", "Node3:", stats["keywords"]["NODE 3"]),
         ("GENERAL", "CD-Rom Requests:", stats["cd_rom_requests"]),
         ("MESSAGES", "Public Messages:", stats["keywords"][" PUBLIC"]),
         ("DOORS", "Door K:", stats["keywords"]["EXECUTED DOOR K"]),
         ("DOORS", "Total Door Usage:", stats["door_total"]),
         ("DOORS", "Most Used Door:", stats["busiest_door"]),
         ("DOORS", "Improper Returns:", stats["keywords"]["IMPROPER"])]
for name, label, value in pairs:
    assert figure(name, label) == str(value), (name, label, figure(name, label), value)
print(f"stats.json: valid, {len(stats['keywords'])} keywords, {stats['lines']} lines, "
      f"{len(pairs)} figures as the bulletins print them")
PY

# ansilove's pictures of the .CLR files, as callers' terminals draw them: the host's lead-in and
# trailer lines taken off, so that picture row 1 is the frame's first row.
for name in MODEM GENERAL MESSAGES DOORS; do
  python3 - "$BULLETINS/$name.CLR" >"$E2E_DIR/$name.ans" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")[:-1]
sys.stdout.buffer.write(b"".join(line + b"\r\n" for line in lines[1:-1]))
PY
  ansilove -q -o "$E2E_DIR/$name.png" "$E2E_DIR/$name.ans" >/dev/null || fail "ansilove on $name.CLR"
done

# The probe shows Chromium's standard error when it ends or stops answering, and exits 77 when
# Chromium cannot start its sandbox here (a non-root user without user namespaces or the setuid
# helper, chromium-sandbox): the page cannot be drawn, which is no fault of the page.
probe_status=0
CHROMIUM=$chromium python3 "$KORVAL_SOURCE_DIR/tests/e2e/web_page_probe.py" "$web/index.html" "$BULLETINS" \
  MODEM GENERAL MESSAGES DOORS --ansilove-dir "$E2E_DIR" || probe_status=$?
if [ "$probe_status" -eq "$E2E_SKIP" ] && [ "$E2E_FAILURES" -eq 0 ]; then
  echo "skipped: Chromium cannot start here (its words above); stats.json and ansilove's pictures were checked"
  exit "$E2E_SKIP"
fi
[ "$probe_status" -eq 0 ] || fail "the page as Chromium draws it (the probe's exit code $probe_status)"

e2e_finish
