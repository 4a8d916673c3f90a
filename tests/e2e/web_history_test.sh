#!/bin/bash
# The board over time, with the built korval on the real disk: the sample BBS run night after night
# with --web under faketime (each run its own night, in a time zone with an offset), its log growing
# between the runs and once replaced by a longer log. history.json must be valid against
# docs/history.schema.json and history.csv hold a row a run, and what history.json says the log
# gained must add up, line by line and keyword by keyword, to what was appended between the runs.
# Then the page in headless Chromium at 360 and 1280 pixels (web_history_probe.py: measured font
# sizes, nothing wider than the window, the chart tables equal to history.json, axe-core) and the
# Nu HTML Checker. Then history files that cannot be read, each kept byte for byte with its report
# and exit code. A missing faketime skips the script (exit 77); a missing browser, axe-core, vnu.jar
# or Java skips that check with a word (tools/setup.sh --test installs them all).
TMPDIR=/tmp
export TMPDIR
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

: "${KORVAL_BIN:?}" "${KORVAL_SOURCE_DIR:?}" "${GENERATOR_BIN:?}"

if ! command -v faketime >/dev/null; then
  echo "skipped: no faketime (apt-get install -y faketime; tools/setup.sh --test)"
  exit "$E2E_SKIP"
fi
python3 -c 'import jsonschema' 2>/dev/null || fail "python3-jsonschema is not installed (tools/setup.sh --test)"
chmod 755 "$E2E_DIR"
# faketime is preloaded: under the sanitizers ASan must not insist on coming first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
NPM_ROOT=$(npm root -g 2>/dev/null || true)

# A run of korval --web DIR at local time $1 (Europe/Berlin): out, err and EXIT_CODE.
run_at() {
  local when=$1 web=$2 name=$3
  # shellcheck disable=SC2046
  run_korval $(bbs_env) -e TZ=Europe/Berlin "$E2E_DIR/$name.out" "$E2E_DIR/$name.err" -- \
    faketime "$when" "$KORVAL_BIN" --web "$web"
}

copy_sample_bbs nights
WEB=$E2E_DIR/nights/www
LOG=$BBS/SF/LOGS/CALLERS.LOG
GAINED=$E2E_DIR/gained
mkdir -p "$GAINED"
runs=0
for night in $(seq 0 39); do
  day=$(date -u -d "2026-12-01 +$night day" +%F)
  if [ "$night" -eq 25 ]; then
    # The log replaced by another, already longer: only its beginning tells it is new.
    "$GENERATOR_BIN" 400K --seed 77 -o "$LOG"
    cp "$LOG" "$GAINED/$night"
  elif [ "$night" -gt 0 ]; then
    "$GENERATOR_BIN" $((3000 + night * 53 % 2000)) --seed $((night + 1)) -o "$GAINED/$night"
    cat "$GAINED/$night" >>"$LOG"
  fi
  run_at "$day 04:15:00" "$WEB" night
  runs=$((runs + 1))
  [ "$EXIT_CODE" -eq 0 ] || fail "night $night: exit code $EXIT_CODE: $(cat "$E2E_DIR/night.err")"
  # A second run the same night: the log has not grown.
  if [ "$night" -eq 10 ]; then
    run_at "$day 09:00:00" "$WEB" night
    runs=$((runs + 1))
    [ "$EXIT_CODE" -eq 0 ] || fail "night $night, second run: exit code $EXIT_CODE"
  fi
done
check "the web directory" "history.csv history.json index.html stats.json" \
  "$(ls "$WEB" | tr '\n' ' ' | sed 's/ $//')"

python3 - "$KORVAL_SOURCE_DIR/docs/history.schema.json" "$KORVAL_SOURCE_DIR/docs/stats.schema.json" "$WEB" \
  "$GAINED" "$runs" <<'PY' || fail "history.json"
import csv, json, os, sys
import jsonschema
history_schema, stats_schema = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
web, gained, runs = sys.argv[3], sys.argv[4], int(sys.argv[5])
history, stats = json.load(open(f"{web}/history.json")), json.load(open(f"{web}/stats.json"))
jsonschema.validate(history, history_schema)
jsonschema.validate(stats, stats_schema)
keywords = history_schema["$defs"]["keywords"]["required"]
assert len(keywords) == 84
# What was appended, counted on its own: each CR LF line's first 79 characters, upper-cased.
expected = {"lines": 0, **{k: 0 for k in keywords}}
for name in os.listdir(gained):
    text = open(f"{gained}/{name}", "rb").read().decode("cp437")
    for line in text.split("\r\n")[:-1]:
        line = "".join(c.upper() if "a" <= c <= "z" else c for c in line[:79])
        expected["lines"] += 1
        for k in keywords:
            expected[k] += k in line
# The sample's KORVAL.CFG begins with N: local logons are not counted.
expected["LOCAL LOG ON"] = 0
summed = {"lines": 0, **{k: 0 for k in keywords}}
def add(activity):
    summed["lines"] += activity["lines"]
    for k in keywords:
        assert activity["keywords"][k] >= 0
        summed[k] += activity["keywords"][k]
for record in history["months"] + history["nights"]:
    add(record["activity"])
for run in history["runs"]:
    if run["since_last_run"] is not None:
        add(run["since_last_run"])
differ = [k for k in summed if summed[k] != expected[k]]
assert not differ, [(k, summed[k], expected[k]) for k in differ]
assert len(history["runs"]) == runs, (len(history["runs"]), runs)
assert [r["new_log"] for r in history["runs"]].count(True) == 1
assert stats["since_last_run"]["lines"] == history["runs"][-1]["since_last_run"]["lines"]
assert stats["generated"] == history["runs"][-1]["time"] and stats["generated"].endswith("+01:00")
rows = list(csv.reader(open(f"{web}/history.csv", newline="")))
assert len(rows) == 1 + runs and rows[1][1] == history["runs"][0]["time"], rows[:2]
print(f"history.json: valid, {len(history['runs'])} runs, {summed['lines']} lines and {summed['CALLER']} calls "
      f"gained, as appended ({expected['lines']} lines); {os.path.getsize(f'{web}/history.json')} bytes")
PY

chromium=$(command -v "${CHROMIUM:-chromium}" || true)
if [ -z "$chromium" ]; then
  echo "the page in a browser is left out: no chromium (tools/setup.sh --test)"
else
  axe=()
  if [ -f "$NPM_ROOT/axe-core/axe.min.js" ]; then
    axe=(--axe "$NPM_ROOT/axe-core/axe.min.js")
  else
    echo "axe-core is left out: not installed (npm install -g axe-core; tools/setup.sh --test)"
  fi
  shots=()
  [ -n "${KORVAL_SCREENSHOT_DIR:-}" ] && shots=(--screenshots "$KORVAL_SCREENSHOT_DIR")
  CHROMIUM=$chromium python3 "$KORVAL_SOURCE_DIR/tests/e2e/web_history_probe.py" "$WEB/index.html" \
    "$WEB/history.json" "${axe[@]}" "${shots[@]}" || fail "the page in Chromium"
fi
if [ -f "$NPM_ROOT/vnu-jar/build/dist/vnu.jar" ] && command -v java >/dev/null; then
  java -jar "$NPM_ROOT/vnu-jar/build/dist/vnu.jar" --errors-only --format text "$WEB/index.html" \
    >"$E2E_DIR/vnu.txt" 2>&1 || fail "the Nu HTML Checker: $(cat "$E2E_DIR/vnu.txt")"
  echo "Nu HTML Checker: $(tail -n 1 "$E2E_DIR/vnu.txt")"
else
  echo "the Nu HTML Checker is left out: no vnu.jar or no Java (tools/setup.sh --test)"
fi

# History files that cannot be read: each kept as it was, the page and the figures written
# without it, the report on standard error, and the error as the exit code.
GOOD=$E2E_DIR/good-history.json
cp "$WEB/history.json" "$GOOD"
bad_history() {
  local name=$1 code=$2 report=$3 history=$4
  run_at "2027-01-10 04:15:00" "$WEB" bad
  check "$name: exit code" "$code" "$EXIT_CODE"
  check_contains "$name: the report" "$report" "$(cat "$E2E_DIR/bad.err")"
  check_contains "$name: the notice" "Creating Web Page...... (NO HISTORY)" "$(cat "$E2E_DIR/bad.out")"
  check_contains "$name: the page without the history" "The bulletins" "$(cat "$WEB/index.html")"
  check "$name: the page has no history" 0 "$(grep -c 'The board over time' "$WEB/index.html")"
  check "$name: stats.json" 1 "$(grep -c '"since_last_run": null' "$WEB/stats.json")"
  cmp -s "$history" "$E2E_DIR/kept" || fail "$name: history.json changed"
}
head -c 1000 "$GOOD" >"$WEB/history.json"
cp "$WEB/history.json" "$E2E_DIR/kept"
bad_history "cut short" 13 "I/O error 13 (invalid data) reading $WEB/history.json: line " "$WEB/history.json"
sed 's/"schema": 1/"schema": 7/' "$GOOD" >"$WEB/history.json"
cp "$WEB/history.json" "$E2E_DIR/kept"
bad_history "another schema" 13 "line 2, column 13: schema: version 7, where this korval reads version 1; kept as it is" \
  "$WEB/history.json"
sed '0,/"CALLER": [0-9]*/s//"CALLER": -5/' "$GOOD" >"$WEB/history.json"
cp "$WEB/history.json" "$E2E_DIR/kept"
bad_history "hand-edited" 13 "runs[0].log.keywords.\"CALLER\": a figure below 0; kept as it is" "$WEB/history.json"
rm "$WEB/history.json"
: >"$E2E_DIR/kept"
mkdir "$WEB/history.json"
bad_history "a directory" 5 "I/O error 5 (access denied) opening $WEB/history.json: it is a directory" /dev/null
check "a directory: still there" directory "$(stat -c %F "$WEB/history.json" | sed 's/ .*//')"
rmdir "$WEB/history.json"
ln -s /dev/null "$WEB/history.json"
cp /dev/null "$E2E_DIR/kept"
bad_history "a link to a device" 5 "it is a device, not a file" /dev/null
check "a link to a device: still a link" /dev/null "$(readlink "$WEB/history.json")"
rm "$WEB/history.json"
if [ "$(id -u)" -eq 0 ]; then
  # A link another user placed in a directory that user may write: not followed, kept.
  AS_NOBODY=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chown nobody "$WEB"
  cp "$GOOD" "$E2E_DIR/secret.json"
  "${AS_NOBODY[@]}" ln -s "$E2E_DIR/secret.json" "$WEB/history.json"
  cp "$E2E_DIR/secret.json" "$E2E_DIR/kept"
  bad_history "a link another user placed" 5 "the link history.json could be changed by another user, so it is not followed" \
    "$E2E_DIR/secret.json"
  check "the foreign link: still a link" "$E2E_DIR/secret.json" "$(readlink "$WEB/history.json")"
  rm "$WEB/history.json"
  chown root "$WEB"
else
  echo "the link of another user is left out: only root can act as the user nobody"
fi
# The good history back: the run goes on from it.
cp "$GOOD" "$WEB/history.json"
run_at "2027-01-10 04:15:00" "$WEB" again
check "the history back: exit code" 0 "$EXIT_CODE"

e2e_finish
