#!/usr/bin/env bash
# The whole korval run: its fixed cost on the sample board, the scan of a big log in every match
# path and number of lanes beside `cat` and `wc -l`, the shapes of log that cost the lanes most,
# its peak memory, and the path lookup in directories of many files; each against another build
# (say, of an earlier commit) where one is named. Prints the figures next to the targets; it fails
# only when korval does not run right.
#
#   bench/run_scan_benchmark.sh [--smoke] [--runs N] [--keep DIR] [--cpus LIST]
#                               [--compare OTHER_KORVAL | --commit REV]
#
# --smoke: tiny logs and two rounds each, to check that the script works (CI). Without it: a 1 GiB
# log, 64 MiB logs of each shape, the sample board's empty and 1 MiB logs, warm cache.
# --runs: rounds of each comparison (at least 2, default 5). Every round runs every command of a
# table once (the fixed cost: a few times), so that a busy machine's load falls alike on all of
# them; the figures are the medians over the rounds.
# --cpus: the processors the timed runs may use: hyperfine runs under taskset -c LIST, and so every
# command it times (say 0-3 for four).
# --compare: another build's korval; --commit: the korval of that commit, built with the bench
# preset in a worktree of its own (kept under --keep DIR, else removed). With valgrind, also both
# builds' instructions and mispredicts (callgrind) on a 64 MiB log.
# Binaries: KORVAL_BIN, GENERATOR_BIN, SCAN_BENCHMARK_BIN, or the bench preset is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
unset SFPATH

smoke=0
runs=5
keep=""
other=""
commit=""
cpus=""
usage="usage: $0 [--smoke] [--runs N] [--keep DIR] [--cpus LIST] [--compare OTHER_KORVAL | --commit REV]"
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1 ;;
    --runs) runs=$2; shift ;;
    --keep) keep=$2; shift ;;
    --cpus) cpus=$2; shift ;;
    --compare) other=$(realpath "$2"); shift ;;
    --commit) commit=$2; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
if [ -n "$other" ] && [ -n "$commit" ]; then
  echo "$usage" >&2
  exit 2
fi
[ "$smoke" = 1 ] && runs=2
[ "$runs" -lt 2 ] && runs=2

if [ -z "${KORVAL_BIN:-}" ] || [ -z "${GENERATOR_BIN:-}" ]; then
  (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench --target korval generate_callers_log scan_benchmark >/dev/null)
  KORVAL_BIN=$root/build-bench/korval/korval
  GENERATOR_BIN=$root/build-bench/bench/generate_callers_log
  SCAN_BENCHMARK_BIN=${SCAN_BENCHMARK_BIN:-$root/build-bench/bench/scan_benchmark}
fi

KORVAL_BIN=$(realpath "$KORVAL_BIN")
GENERATOR_BIN=$(realpath "$GENERATOR_BIN")
[ -n "${SCAN_BENCHMARK_BIN:-}" ] && SCAN_BENCHMARK_BIN=$(realpath "$SCAN_BENCHMARK_BIN")

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ] || need+=(time)
command -v script >/dev/null || need+=(bsdutils)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi

if [ -n "$keep" ]; then
  work=$(realpath -m "$keep")
  mkdir -p "$work"
else
  work=$(mktemp -d)
fi
other_tree=""
cleanup() {
  if [ -n "$other_tree" ] && [ -z "$keep" ]; then git -C "$root" worktree remove --force "$other_tree" >/dev/null 2>&1 || true; fi
  [ -z "$keep" ] && rm -rf "$work"
  return 0
}
trap cleanup EXIT

# The named commit's korval: built once in a worktree of its own, kept with --keep.
if [ -n "$commit" ]; then
  rev=$(git -C "$root" rev-parse --short "$commit^{commit}")
  other_tree=$work/commit-$rev
  if [ ! -x "$other_tree/build-bench/korval/korval" ]; then
    [ -d "$other_tree" ] || git -C "$root" worktree add --detach "$other_tree" "$rev" >/dev/null 2>&1
    (cd "$other_tree" && cmake --preset bench >/dev/null && cmake --build --preset bench --target korval >/dev/null)
  fi
  other=$other_tree/build-bench/korval/korval
fi
if [ -n "$other" ] && [ ! -x "$other" ]; then
  echo "$other: no program to compare with" >&2
  exit 2
fi
other_name=${commit:+$rev}
other_name=${other_name:-other}

# With --cpus, hyperfine runs under taskset, and every command it times with it.
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# One board directory per log: KORVAL.CFG, STATCOL.CFG and SFNODE.DAT in the start directory
# (SFPATH unset), the log in C:\LOGS\ and the bulletins in C:\BULL\, drive C: being the board.
make_board() {
  local board=$1
  mkdir -p "$board/LOGS" "$board/BULL"
  printf 'Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n' >"$board/KORVAL.CFG"
  printf '1\r\n14\r\n9\r\n15\r\n11\r\n13\r\n7\r\n12\r\n' >"$board/STATCOL.CFG"
  local logs='C:\LOGS\' bulletins='C:\BULL\'
  {
    head -c 18 /dev/zero
    printf "\\x$(printf %02x ${#logs})%s" "$logs"
    head -c $((47 - 19 - ${#logs})) /dev/zero
    printf "\\x$(printf %02x ${#bulletins})%s" "$bulletins"
    head -c $((512 - 48 - ${#bulletins})) /dev/zero
  } >"$board/SFNODE.DAT"
}

# name size generator-options: the big log, the shapes (a board's lines, no CR, short lines,
# blank lines), and the logs of the path lookup.
if [ "$smoke" = 1 ]; then
  big_size=2M shape_size=1M lookup_size=64K others=2000
else
  big_size=1G shape_size=64M lookup_size=64K others=100000
fi
logs=("big $big_size" "board $shape_size" "nocr $shape_size --lf" "short $shape_size --short"
  "blank $shape_size --blank")
for entry in "${logs[@]}"; do
  read -r name size options <<<"$entry"
  make_board "$work/$name"
  if [ ! -s "$work/$name/LOGS/Callers.Log" ]; then
    "$GENERATOR_BIN" "$size" --seed 1996 ${options:-} -o "$work/$name/LOGS/Callers.Log"
  fi
done

# The sample board, as the README's first run copies it, with an empty log and with 1 MiB.
for name in sample-empty sample-1m; do
  if [ ! -d "$work/$name" ]; then
    cp -r "$root/sample/drive_c" "$work/$name"
    rm -f "$work/$name/SF/LOGS/"*
  fi
done
: >"$work/sample-empty/SF/LOGS/CALLERS.LOG"
[ -s "$work/sample-1m/SF/LOGS/CALLERS.LOG" ] || "$GENERATOR_BIN" 1M --seed 1996 -o "$work/sample-1m/SF/LOGS/CALLERS.LOG"

export TERM=${TERM:-xterm-256color}
[ "$TERM" = dumb ] && export TERM=xterm-256color

lines_of() {  # board: the lines korval counts in its log
  local log
  log=$(find "$1" -iname callers.log | head -1)
  case "$(basename "$1")" in
    nocr) echo 1 ;;
    *) wc -l <"$log" ;;
  esac
}

# The command line of one korval run on a board: program, board, then settings (NAME=VALUE);
# `wrap` goes before the program (a measuring tool). A copy of the sample board starts in its
# KORVAL directory, with the host's directory C:\SF.
wrap=""
korval_command() {
  local program=$1 board=$2
  shift 2
  local start=$board sfpath=""
  if [ -d "$board/KORVAL" ]; then
    start=$board/KORVAL
    sfpath="SFPATH='C:\\SF'"
  fi
  printf "cd '%s' && KORVAL_DRIVE_C='%s' %s %s %s'%s' >'%s/out.txt'" "$start" "$board" "$sfpath" "$*" "$wrap" "$program" \
    "$work"
}

run_korval() {  # program board [settings...]: one run; checks the searches figure
  local program=$1 board=$2
  shift 2
  "${pin[@]}" bash -c "$(korval_command "$program" "$board" "$@")"
  local lines
  lines=$(lines_of "$board")
  if ! grep -q "There Were $((lines * 84)) Calculations Made!" "$work/out.txt"; then
    echo "$program did not count $lines lines in $board:" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

verdict() {  # value limit
  awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "within" : "MISSED" }'
}

# rounds FILE RUNS NAME COMMAND [NAME COMMAND ...]: `runs` rounds, each running every command
# RUNS times (hyperfine, one after the other); FILE gets "round,name,median s,cpu s" per command
# and round, the cpu being user and system time of all the threads.
rounds() {
  local file=$1 each=$2
  shift 2
  local commands=()
  while [ $# -gt 0 ]; do
    commands+=(-n "$1" "$2")
    shift 2
  done
  "${pin[@]}" hyperfine --shell=bash --warmup 1 --runs 2 --style basic "${commands[@]}" >/dev/null 2>&1
  : >"$file"
  for round in $(seq "$runs"); do
    "${pin[@]}" hyperfine --shell=bash --runs "$each" --style basic --export-csv "$work/round.csv" "${commands[@]}" \
      >/dev/null 2>&1
    awk -F, -v r="$round" 'NR > 1 { print r "," $1 "," $4 "," $5 + $6 }' "$work/round.csv" >>"$file"
  done
}

median_of() {  # FILE NAME [column]: the median over the rounds (3 elapsed, 4 cpu), in seconds
  awk -F, -v n="$2" -v f="${3:-3}" '$2 == n { print $f }' "$1" | sort -g |
    awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

paired_of() {  # FILE A B: the median over the rounds of B's time over A's, in each round
  awk -F, -v a="$2" -v b="$3" '$2 == a { this[$1] = $3 } $2 == b { that[$1] = $3 }
    END { for (r in this) print that[r] / this[r] }' "$1" | sort -g |
    awk '{ t[NR] = $1 } END { printf "%.2f", (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

echo "processor: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo);" \
  "$(grep -o -w 'avx2\|bmi2\|avx512f\|avx512bw\|avx512vl\|avx512vbmi' /proc/cpuinfo | sort -u | tr '\n' ' ')"
echo "runs on: ${cpus:-any of $(nproc) processors}; $runs rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
[ -n "$other" ] && echo "against: $other_name ($other)"

# The match paths this processor runs.
paths=(portable avx2)
grep -qw avx512vbmi /proc/cpuinfo 2>/dev/null && paths+=(avx512)

# -- The fixed cost: a board's nightly run is mostly start-up and the bulletins.
echo
echo "== fixed cost: the sample board (sample/drive_c), whole runs"
for board in sample-empty sample-1m; do
  run_korval "$KORVAL_BIN" "$work/$board"
  [ -n "$other" ] && run_korval "$other" "$work/$board"
done
commands=()
for board in sample-empty sample-1m; do
  commands+=("this $board" "$(korval_command "$KORVAL_BIN" "$work/$board")")
  [ -n "$other" ] && commands+=("$other_name $board" "$(korval_command "$other" "$work/$board")")
done
fixed_each=20
[ "$smoke" = 1 ] && fixed_each=2
rounds "$work/fixed.csv" "$fixed_each" "${commands[@]}"
printf '%-8s %12s %12s %12s %12s %10s  %s\n' "log" "this ms" "$other_name ms" "this cpu ms" "$other_name cpu" \
  "this/$other_name" "target"
for board in sample-empty sample-1m; do
  this=$(median_of "$work/fixed.csv" "this $board")
  this_cpu=$(median_of "$work/fixed.csv" "this $board" 4)
  if [ -n "$other" ]; then
    that=$(median_of "$work/fixed.csv" "$other_name $board")
    that_cpu=$(median_of "$work/fixed.csv" "$other_name $board" 4)
    r=$(paired_of "$work/fixed.csv" "$other_name $board" "this $board")
    printf '%-8s %12.3f %12.3f %12.3f %12.3f %10s  at most 0.9x: %s\n' "${board#sample-}" "$(awk -v t="$this" 'BEGIN { print t * 1000 }')" \
      "$(awk -v t="$that" 'BEGIN { print t * 1000 }')" "$(awk -v t="$this_cpu" 'BEGIN { print t * 1000 }')" \
      "$(awk -v t="$that_cpu" 'BEGIN { print t * 1000 }')" "$r" "$(verdict "$r" 0.9)"
  else
    printf '%-8s %12.3f %12s %12.3f %12s %10s  -\n' "${board#sample-}" "$(awk -v t="$this" 'BEGIN { print t * 1000 }')" "-" \
      "$(awk -v t="$this_cpu" 'BEGIN { print t * 1000 }')" "-" "-"
  fi
done

# -- The big log: every path in 1, 2 and 4 lanes and as chosen, `cat` and `wc -l` in the same rounds.
big=$work/big
size=$(stat -c %s "$big/LOGS/Callers.Log")
echo
echo "== the big log ($size bytes, $(wc -l <"$big/LOGS/Callers.Log") lines): every path and number of lanes"
commands=(cat "cat '$big/LOGS/Callers.Log' >/dev/null" "wc -l" "wc -l '$big/LOGS/Callers.Log' >/dev/null")
for path in "${paths[@]}"; do
  for lanes in 1 2 4 chosen; do
    setting=KORVAL_SCAN_LANES=$lanes
    [ "$lanes" = chosen ] && setting=""
    run_korval "$KORVAL_BIN" "$big" "KORVAL_MATCH_PATH=$path" $setting
    commands+=("this $path $lanes" "$(korval_command "$KORVAL_BIN" "$big" "KORVAL_MATCH_PATH=$path" $setting)")
  done
  if [ -n "$other" ]; then
    run_korval "$other" "$big" "KORVAL_MATCH_PATH=$path"
    commands+=("$other_name $path" "$(korval_command "$other" "$big" "KORVAL_MATCH_PATH=$path")")
  fi
done
rounds "$work/big.csv" 1 "${commands[@]}"
cat_time=$(median_of "$work/big.csv" cat)
printf '%-24s %10s %8s %10s %10s %9s  %s\n' "run" "s" "x cat" "cpu s" "cpu ns/B" "GB/s" "target"
big_row() {  # name label target-limit
  local t c
  t=$(median_of "$work/big.csv" "$1")
  c=$(median_of "$work/big.csv" "$1" 4)
  local r
  r=$(ratio "$t" "$cat_time")
  local target="-"
  [ -n "${3:-}" ] && target="at most ${3}x cat: $(verdict "$r" "$3")"
  printf '%-24s %10.4f %8s %10.4f %10.3f %9.2f  %s\n' "$2" "$t" "$r" "$c" "$(awk -v c="$c" -v s="$size" 'BEGIN { print c / s * 1e9 }')" \
    "$(awk -v s="$size" -v t="$t" 'BEGIN { print s / t / 1e9 }')" "$target"
}
big_row cat cat
big_row "wc -l" "wc -l"
for path in "${paths[@]}"; do
  for lanes in 1 2 4 chosen; do
    limit=""
    [ "$lanes" = 4 ] && [ "$path" != portable ] && limit=2
    label="this $path, $lanes lanes"
    [ "$lanes" = 1 ] && label="this $path, 1 lane"
    [ "$lanes" = chosen ] && label="this $path, chosen"
    big_row "this $path $lanes" "$label" "$limit"
  done
  [ -n "$other" ] && big_row "$other_name $path" "$other_name $path"
done
if [ -n "$other" ]; then
  echo "this/$other_name, chosen lanes, the median of each round's ratio:" \
    "$(for path in "${paths[@]}"; do printf '%s %s  ' "$path" "$(paired_of "$work/big.csv" "$other_name $path" "this $path chosen")"; done)"
fi

# -- The shapes: the chosen lanes never slower than one lane.
echo
echo "== shapes ($(stat -c %s "$work/board/LOGS/Callers.Log") bytes each, and the sample's 1 MiB): lanes against one lane"
commands=()
shapes=(board nocr short blank sample-1m)
for shape in "${shapes[@]}"; do
  for lanes in 1 2 4 chosen; do
    setting=KORVAL_SCAN_LANES=$lanes
    [ "$lanes" = chosen ] && setting=""
    run_korval "$KORVAL_BIN" "$work/$shape" $setting
    commands+=("$shape $lanes" "$(korval_command "$KORVAL_BIN" "$work/$shape" $setting)")
  done
  if [ -n "$other" ]; then
    run_korval "$other" "$work/$shape"
    commands+=("$shape $other_name" "$(korval_command "$other" "$work/$shape")")
  fi
done
shape_each=3
[ "$smoke" = 1 ] && shape_each=1
rounds "$work/shapes.csv" "$shape_each" "${commands[@]}"
printf '%-10s %10s %10s %10s %10s %10s %10s  %s\n' "shape" "1 lane ms" "2 lanes" "4 lanes" "chosen" "$other_name" \
  "chosen cpu" "target"
for shape in "${shapes[@]}"; do
  one=$(median_of "$work/shapes.csv" "$shape 1")
  cells=()
  for lanes in 2 4 chosen; do cells+=("$(ratio "$(median_of "$work/shapes.csv" "$shape $lanes")" "$one")x"); done
  that="-"
  [ -n "$other" ] && that="$(ratio "$(median_of "$work/shapes.csv" "$shape $other_name")" "$one")x"
  chosen=$(paired_of "$work/shapes.csv" "$shape 1" "$shape chosen")
  printf '%-10s %10.3f %10s %10s %10s %10s %10.3f  chosen at most 1x one lane (2 %% for noise): %s\n' "$shape" \
    "$(awk -v t="$one" 'BEGIN { print t * 1000 }')" "${cells[@]}" "$that" \
    "$(awk -v t="$(median_of "$work/shapes.csv" "$shape chosen" 4)" 'BEGIN { print t * 1000 }')" "$(verdict "$chosen" 1.02)"
done
echo "(times against one lane's in the same rounds; chosen: the median of each round's ratio)"

# Instructions and wrong branch guesses, which the machine's load does not change: callgrind's
# processor has no AVX-512, so its fastest path there is avx2. One lane, so that the counts are the
# scan's alone.
if [ -n "$other" ] && command -v valgrind >/dev/null; then
  echo
  echo "== callgrind, whole run on the board-shaped log ($(stat -c %s "$work/board/LOGS/Callers.Log") bytes)"
  printf '%-10s %16s %16s %14s %14s\n' "path" "this instr" "$other_name instr" "this mispred" "$other_name mispred"
  for path in portable avx2; do
    for build in this other; do
      program=$KORVAL_BIN
      [ "$build" = other ] && program=$other
      (cd "$work/board" && KORVAL_DRIVE_C="$work/board" KORVAL_MATCH_PATH=$path KORVAL_SCAN_LANES=1 valgrind --tool=callgrind \
        --branch-sim=yes --callgrind-out-file=/dev/null "$program" >/dev/null 2>"$work/callgrind.$build.$path.txt") &
    done
  done
  wait
  figure() {  # file field: "I refs" or "Mispredicts"
    awk -v f="$2" 'index($0, f ":") { sub(/.*: */, ""); gsub(/,/, ""); print $1; exit }' "$1"
  }
  for path in portable avx2; do
    printf '%-10s %16s %16s %14s %14s\n' "$path" "$(figure "$work/callgrind.this.$path.txt" "I   refs")" \
      "$(figure "$work/callgrind.other.$path.txt" "I   refs")" "$(figure "$work/callgrind.this.$path.txt" Mispredicts)" \
      "$(figure "$work/callgrind.other.$path.txt" Mispredicts)"
  done
fi

# -- On a terminal: the progress row is drawn, once per block.
echo
echo "== on a terminal against output to a file (the big log)"
commands=(file "$(korval_command "$KORVAL_BIN" "$big")"
  terminal "cd '$big' && KORVAL_DRIVE_C='$big' script -qfec '$KORVAL_BIN' /dev/null >/dev/null")
rounds "$work/terminal.csv" 1 "${commands[@]}"
pty_ratio=$(paired_of "$work/terminal.csv" file terminal)
echo "on a terminal / to a file: ${pty_ratio}x (at most 1.1x: $(verdict "$pty_ratio" 1.1))"

echo
echo "== peak memory (at most 8 MiB)"
peaks=()
printf '%-10s %12s %10s %10s %10s %10s\n' "log" "bytes" "1 lane KiB" "2 lanes" "4 lanes" "chosen"
for name in big board nocr short blank sample-empty sample-1m; do
  board=$work/$name
  cells=()
  for lanes in 1 2 4 chosen; do
    setting=KORVAL_SCAN_LANES=$lanes
    [ "$lanes" = chosen ] && setting=""
    wrap="/usr/bin/time -f %M -o '$work/rss.txt' "
    "${pin[@]}" bash -c "$(korval_command "$KORVAL_BIN" "$board" $setting)"
    wrap=""
    kib=$(cat "$work/rss.txt")
    peaks+=("$kib")
    cells+=("$kib")
  done
  printf '%-10s %12s %10s %10s %10s %10s\n' "$name" "$(stat -c %s "$(find "$board" -iname callers.log | head -1)")" "${cells[@]}"
done
highest=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
echo "highest $highest KiB ($(verdict "$highest" 8192) 8192)"

echo
# A board whose bulletin and log directories hold many other files against the same board with
# them empty. The names are in capitals, as a DOS host writes them: the run asks for Callers.Log
# and finds CALLERS.LOG only by matching ignoring case in its directory. Printed, never a timed
# test.
echo "== path lookup: $others other files in the bulletin and in the log directory, the log named CALLERS.LOG"
for name in lookup-empty lookup-full; do
  make_board "$work/$name"
  [ -s "$work/$name/LOGS/CALLERS.LOG" ] || "$GENERATOR_BIN" "$lookup_size" --seed 1996 -o "$work/$name/LOGS/CALLERS.LOG"
done
if [ ! -e "$work/lookup-full/BULL/OTHER$((others - 1)).DAT" ]; then
  for directory in BULL LOGS; do
    (cd "$work/lookup-full/$directory" && seq -f 'OTHER%.0f.DAT' 0 $((others - 1)) | xargs touch)
  done
fi
run_korval "$KORVAL_BIN" "$work/lookup-empty"
run_korval "$KORVAL_BIN" "$work/lookup-full"
rounds "$work/lookup.csv" 3 "empty directories" "$(korval_command "$KORVAL_BIN" "$work/lookup-empty")" \
  "many files" "$(korval_command "$KORVAL_BIN" "$work/lookup-full")"
empty_time=$(median_of "$work/lookup.csv" "empty directories")
full_time=$(median_of "$work/lookup.csv" "many files")
lookup_ratio=$(ratio "$full_time" "$empty_time")
printf 'empty directories %.4f s, %d other files %.4f s: %sx (at most 2x: %s)\n' "$empty_time" "$others" "$full_time" \
  "$lookup_ratio" "$(verdict "$lookup_ratio" 2)"
if command -v strace >/dev/null; then
  for name in lookup-empty lookup-full; do
    # A sanitized build's leak check cannot run under strace.
    if (cd "$work/$name" && KORVAL_DRIVE_C="$work/$name" ASAN_OPTIONS=detect_leaks=0 strace -f -c -e trace=getdents64 \
      -o "$work/strace.txt" "$KORVAL_BIN" >/dev/null); then
      calls=$(awk '$NF == "getdents64" { print $4 }' "$work/strace.txt")
      echo "$name: ${calls:-0} getdents64 calls (directory reads)"
    else
      echo "$name: strace did not run"
    fi
  done
fi

if [ -n "${SCAN_BENCHMARK_BIN:-}" ] && [ -x "$SCAN_BENCHMARK_BIN" ]; then
  echo
  echo "== scanner alone, bytes per second per path"
  if [ "$smoke" = 1 ]; then
    "$SCAN_BENCHMARK_BIN" --benchmark_filter='ScanText' --benchmark_min_time=0.01
  else
    "$SCAN_BENCHMARK_BIN" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
  fi
fi
echo
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
