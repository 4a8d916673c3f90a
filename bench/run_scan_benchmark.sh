#!/usr/bin/env bash
# The whole korval run on generated callers logs against `wc -l` on the same file, its peak
# memory, and the path lookup in directories of many files. Prints the figures next to the
# targets; it fails only when korval does not run right.
#
#   bench/run_scan_benchmark.sh [--smoke] [--runs N] [--keep DIR] [--compare OTHER_KORVAL]
#
# --smoke: tiny logs and two runs each, to check that the script works (CI). Without it: a 1 GiB
# log, a 64 MiB log and a 64 MiB log without any CR, at least 5 runs each, warm cache.
# --compare: also times another build's korval (say, of an earlier commit) beside this one on
# the big log, each match path forced in both and `cat` of the log, in interleaved rounds, and
# prints the ratios; with valgrind, also both builds' instructions and mispredicts (callgrind) on
# the mid log.
# Binaries: KORVAL_BIN, GENERATOR_BIN, SCAN_BENCHMARK_BIN, or the bench preset is built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
unset SFPATH

smoke=0
runs=7
keep=""
other=""
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1 ;;
    --runs) runs=$2; shift ;;
    --keep) keep=$2; shift ;;
    --compare) other=$(realpath "$2"); shift ;;
    *) echo "usage: $0 [--smoke] [--runs N] [--keep DIR] [--compare OTHER_KORVAL]" >&2; exit 2 ;;
  esac
  shift
done
if [ -n "$other" ] && [ ! -x "$other" ]; then
  echo "$other: no program to compare with" >&2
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
  work=$keep
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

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

# name size generator-options
if [ "$smoke" = 1 ]; then
  logs=("big 1M" "mid 256K" "nocr 256K --lf")
else
  logs=("big 1G" "mid 64M" "nocr 64M --lf")
fi
for entry in "${logs[@]}"; do
  read -r name size options <<<"$entry"
  make_board "$work/$name"
  if [ ! -s "$work/$name/LOGS/Callers.Log" ]; then
    "$GENERATOR_BIN" "$size" --seed 1996 ${options:-} -o "$work/$name/LOGS/Callers.Log"
  fi
done

run_korval() {  # board [env...]: one run with stdout to a file; checks the searches figure
  local board=$1
  shift
  local out=$work/out.txt
  (cd "$board" && env -u SFPATH KORVAL_DRIVE_C="$board" "$@" "${KORVAL_UNDER_TEST:-$KORVAL_BIN}" >"$out")
  local lines
  local log=$board/LOGS/Callers.Log
  [ -e "$log" ] || log=$board/LOGS/CALLERS.LOG
  if [ "$(basename "$board")" = nocr ]; then lines=1; else lines=$(wc -l <"$log"); fi
  if ! grep -q "There Were $((lines * 84)) Calculations Made!" "$out"; then
    echo "korval did not count $lines lines in $board:" >&2
    cat "$out" >&2
    exit 1
  fi
}

median() {  # csv command-index: hyperfine's median in seconds
  awk -F, -v row=$(($2 + 2)) 'NR == row { print $4 }' "$1"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

verdict() {  # value limit
  awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "within" : "MISSED" }'
}

# The match paths this processor runs, the forced ones after the default choice.
paths=(portable avx2)
grep -qw avx512vbmi /proc/cpuinfo 2>/dev/null && paths+=(avx512)

echo "== whole process on the big log ($(stat -c %s "$work/big/LOGS/Callers.Log") bytes, $(wc -l <"$work/big/LOGS/Callers.Log") lines)"
echo "processor: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo);" \
  "$(grep -o -w 'avx2\|bmi2\|avx512f\|avx512bw\|avx512vl\|avx512vbmi' /proc/cpuinfo | sort -u | tr '\n' ' ')"
big=$work/big
for path in "" "${paths[@]}"; do run_korval "$big" ${path:+KORVAL_MATCH_PATH=$path}; done
export TERM=${TERM:-xterm-256color}
[ "$TERM" = dumb ] && export TERM=xterm-256color
commands=(
  -n "wc -l" "wc -l '$big/LOGS/Callers.Log' >'$work/wc.txt'"
  -n "korval" "cd '$big' && KORVAL_DRIVE_C='$big' '$KORVAL_BIN' >'$work/out.txt'"
  -n "korval on a terminal" "cd '$big' && KORVAL_DRIVE_C='$big' script -qfec '$KORVAL_BIN' /dev/null >/dev/null"
  -n "wc -l on a terminal" "script -qfec \"wc -l '$big/LOGS/Callers.Log'\" /dev/null >/dev/null"
)
for path in "${paths[@]}"; do
  commands+=(-n "korval $path" "cd '$big' && KORVAL_DRIVE_C='$big' KORVAL_MATCH_PATH=$path '$KORVAL_BIN' >'$work/out.txt'")
done
hyperfine --shell=bash --warmup 2 --runs "$runs" --style basic --export-csv "$work/times.csv" "${commands[@]}" >/dev/null
wc_time=$(median "$work/times.csv" 0)
size=$(stat -c %s "$big/LOGS/Callers.Log")
echo
printf '%-34s %10s %10s %8s  %s\n' "run" "median s" "GB/s" "x wc -l" "target"
row() {  # label index limit
  local t
  t=$(median "$work/times.csv" "$2")
  local r
  r=$(ratio "$t" "$wc_time")
  local target="-"
  [ -n "$3" ] && target="at most ${3}x: $(verdict "$r" "$3")"
  printf '%-34s %10.4f %10.2f %8s  %s\n' "$1" "$t" "$(awk -v s="$size" -v t="$t" 'BEGIN { print s / t / 1e9 }')" "$r" "$target"
}
row "wc -l" 0 ""
row "korval, stdout to a file" 1 7
row "korval, stdout on a terminal" 2 8
for i in "${!paths[@]}"; do
  limit=""
  [ "${paths[$i]}" = portable ] && limit=20
  row "korval, ${paths[$i]} path" $((4 + i)) "$limit"
done
row "wc -l on a terminal (for scale)" 3 ""
file_time=$(median "$work/times.csv" 1)
pty_time=$(median "$work/times.csv" 2)
pty_ratio=$(ratio "$pty_time" "$file_time")
echo "on a terminal / to a file: ${pty_ratio}x (at most 1.1x: $(verdict "$pty_ratio" 1.1))"

if [ -n "$other" ]; then
  echo
  echo "== this build against $other, side by side on the big log"
  KORVAL_UNDER_TEST=$other run_korval "$big"
  # Every path of both builds and `cat`, interleaved: each round runs every command once, so that
  # the load of a busy machine falls alike on all of them. The medians over the rounds.
  commands=(-n "cat" "cat '$big/LOGS/Callers.Log' >/dev/null")
  for path in "${paths[@]}"; do
    commands+=(-n "this $path" "cd '$big' && KORVAL_DRIVE_C='$big' KORVAL_MATCH_PATH=$path '$KORVAL_BIN' >'$work/out.txt'")
    commands+=(-n "other $path" "cd '$big' && KORVAL_DRIVE_C='$big' KORVAL_MATCH_PATH=$path '$other' >'$work/out.txt'")
  done
  hyperfine --shell=bash --warmup 1 --runs 2 --style basic "${commands[@]}" >/dev/null
  : >"$work/rounds.csv"
  for round in $(seq "$runs"); do
    hyperfine --shell=bash --runs 1 --style basic --export-csv "$work/round.csv" "${commands[@]}" >/dev/null 2>&1
    # round, command, elapsed time, processor time (user and system, of every thread)
    awk -F, -v r="$round" 'NR > 1 { print r "," NR - 2 "," $2 "," $5 + $6 }' "$work/round.csv" >>"$work/rounds.csv"
  done
  compared() {  # command-index [column]: median over the rounds, in seconds (column 3 elapsed, 4 processor)
    awk -F, -v c="$1" -v f="${2:-3}" '$2 == c { print $f }' "$work/rounds.csv" | sort -g |
      awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
  }
  paired() {  # this-index other-index: median over the rounds of other / this, the two run one after the other
    awk -F, -v a="$1" -v b="$2" '$2 == a { this[$1] = $3 } $2 == b { that[$1] = $3 }
      END { for (r in this) print that[r] / this[r] }' "$work/rounds.csv" | sort -g |
      awk '{ t[NR] = $1 } END { printf "%.2f", (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
  }
  cat_time=$(compared 0)
  echo "medians over $runs rounds; other/this is the median of each round's ratio; cpu: user and"
  echo "system time of all threads (a plain log is read and scanned in two lanes)"
  printf '%-10s %10s %10s %10s %10s %8s %10s %10s  %s\n' "path" "this s" "other s" "this GB/s" "other/this" "x cat" \
    "this cpu" "other cpu" "target"
  for i in "${!paths[@]}"; do
    this=$(compared $((2 * i + 1)))
    that=$(compared $((2 * i + 2)))
    speedup=$(paired $((2 * i + 1)) $((2 * i + 2)))
    least=1.3
    [ "${paths[$i]}" = portable ] && least=1.2
    target="at least ${least}x: $(awk -v r="$speedup" -v l="$least" 'BEGIN { print (r >= l) ? "within" : "MISSED" }')"
    [ "${paths[$i]}" = avx512 ] && target="$target; at most 3x cat: $(verdict "$(ratio "$this" "$cat_time")" 3)"
    printf '%-10s %10.4f %10.4f %10.2f %10s %8s %10.4f %10.4f  %s\n' "${paths[$i]}" "$this" "$that" \
      "$(awk -v s="$size" -v t="$this" 'BEGIN { print s / t / 1e9 }')" "$speedup" "$(ratio "$this" "$cat_time")" \
      "$(compared $((2 * i + 1)) 4)" "$(compared $((2 * i + 2)) 4)" "$target"
  done
  printf '%-10s %10.4f\n' "cat" "$cat_time"

  # Instructions and wrong branch guesses, which the machine's load does not change: callgrind's
  # processor has no AVX-512, so its fastest path there is avx2.
  if command -v valgrind >/dev/null; then
    echo
    echo "== callgrind, whole run on the mid log ($(stat -c %s "$work/mid/LOGS/Callers.Log") bytes)"
    printf '%-10s %16s %16s %14s %14s\n' "path" "this instr" "other instr" "this mispred" "other mispred"
    for path in portable avx2; do
      for build in this other; do
        program=$KORVAL_BIN
        [ "$build" = other ] && program=$other
        (cd "$work/mid" && KORVAL_DRIVE_C="$work/mid" KORVAL_MATCH_PATH=$path valgrind --tool=callgrind \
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
fi

echo
echo "== peak memory (at most 8 MiB, within 1 MiB across the logs)"
peaks=()
for name in big mid nocr; do
  board=$work/$name
  run_korval "$board"
  kib=$( (cd "$board" && env -u SFPATH KORVAL_DRIVE_C="$board" /usr/bin/time -v "$KORVAL_BIN" >/dev/null) 2>&1 |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
  peaks+=("$kib")
  printf '%-6s %12s bytes  peak RSS %6d KiB\n' "$name" "$(stat -c %s "$board/LOGS/Callers.Log")" "$kib"
done
spread=$(printf '%s\n' "${peaks[@]}" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print hi - lo }')
highest=$(printf '%s\n' "${peaks[@]}" | sort -n | tail -1)
echo "highest $highest KiB ($(verdict "$highest" 8192) 8192), spread $spread KiB ($(verdict "$spread" 1024) 1024)"

echo
# A board whose bulletin and log directories hold many other files against the same board with
# them empty. The names are in capitals, as a DOS host writes them: the run asks for Callers.Log
# and finds CALLERS.LOG only by matching ignoring case in its directory. Printed, never a timed
# test.
if [ "$smoke" = 1 ]; then others=2000; else others=100000; fi
echo "== path lookup: $others other files in the bulletin and in the log directory, the log named CALLERS.LOG"
for name in lookup-empty lookup-full; do
  make_board "$work/$name"
  [ -s "$work/$name/LOGS/CALLERS.LOG" ] || "$GENERATOR_BIN" 64K --seed 1996 -o "$work/$name/LOGS/CALLERS.LOG"
done
if [ ! -e "$work/lookup-full/BULL/OTHER$((others - 1)).DAT" ]; then
  for directory in BULL LOGS; do
    (cd "$work/lookup-full/$directory" && seq -f 'OTHER%.0f.DAT' 0 $((others - 1)) | xargs touch)
  done
fi
run_korval "$work/lookup-empty"
run_korval "$work/lookup-full"
hyperfine --shell=bash --warmup 3 --runs $((runs * 3)) --style basic --export-csv "$work/lookup.csv" \
  -n "empty directories" "cd '$work/lookup-empty' && KORVAL_DRIVE_C='$work/lookup-empty' '$KORVAL_BIN' >'$work/out.txt'" \
  -n "many files" "cd '$work/lookup-full' && KORVAL_DRIVE_C='$work/lookup-full' '$KORVAL_BIN' >'$work/out.txt'" >/dev/null
empty_time=$(median "$work/lookup.csv" 0)
full_time=$(median "$work/lookup.csv" 1)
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
