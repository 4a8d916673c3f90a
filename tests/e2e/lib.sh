# End-to-end helpers: source this from a *_test.sh script.
#
# Each script gets its own scratch directory ($E2E_DIR) and, from the first command it starts in a
# terminal, its own tmux server on a private socket, started without a user configuration and
# with an 80x25 window; a script that only runs commands into files and checks them needs no
# tmux. Commands
# run in a fresh session each; when one ends its exit code is recorded and its last screen
# stays, untouched, until the script ends. Waits poll with a timeout; nothing sleeps for a
# fixed time. Failures are counted and printed with what differed; call e2e_finish last.
#
#   start_in_terminal [-C dir] [-e NAME=VALUE]... [-o file] [--] command [argument]...
#                                      -o: every byte the command sends the terminal goes to file
#   start_shell [-C dir] [-e NAME=VALUE]...   an interactive shell with job control, for Ctrl-Z
#                                      and fg: type into it with send_keys; its prompt is "$E2E_PROMPT "
#   wait_for_exit [seconds]            sets EXIT_CODE
#   terminal_output file               after wait_for_exit: the bytes recorded with -o
#   wait_for_text text [seconds]       the screen shows the text
#   wait_for [-t seconds] command...   the command succeeds
#   screen_text, screen_colours, screen_row N, cursor_state ("column row visible", from 1)
#   send_keys key...                   as tmux send-keys names them (Enter, C-c, "text")
#   run_to_file [-C dir] [-e NAME=VALUE]... out err [--] command...   no terminal; sets EXIT_CODE
#   check name expected actual, check_contains name needle text, check_file name expected_file
#   check_no_escape name file, fail message, e2e_finish
#   copy_sample_bbs name               a fresh copy of sample/ with its bulletin directory; sets
#                                      BBS to its drive C: and BULLETINS to C:\SF\BULLETIN (needs
#                                      KORVAL_SOURCE_DIR)
#   put_previous_bulletins             one line "previous NAME" in each of $SAMPLE_BULLETINS
#   run_korval [-e NAME=VALUE]... out err [--] command...   run_to_file in $BBS/KORVAL with drive
#                                      C: at $BBS and SFPATH=C:\SF
#   bbs_env                            the -e options of a run on $BBS with the sample's site name
#   colour_before row text             the colour sequence in force where text first stands in row
#   start_kept [-C dir] [-e NAME=VALUE]... [--] STEM command [argument]...   start_in_terminal
#                                      through a keeper: the terminal's settings before and after
#                                      in STEM.before and STEM.after, the command's process id in
#                                      STEM.pid, the moment it ended (date +%s%N) in STEM.ended;
#                                      sets KEPT to STEM
#   signal_kept what signal code       sends the signal to the command of the last start_kept and
#                                      checks its exit code, the time it took to end, the terminal's
#                                      settings and a visible cursor; false when it never ended
#   check_time what milliseconds       prints the time from a signal to the end of a run; more than
#                                      $E2E_SIGNAL_MILLISECONDS fails

set -u

E2E_TIMEOUT=${E2E_TIMEOUT:-20}
# The exit code of a script that cannot run here (without root, say): CTest counts it as skipped.
E2E_SKIP=77
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/korval-e2e.XXXXXX")
E2E_SOCKET="korval-e2e-$$-$RANDOM"
E2E_FAILURES=0
E2E_RUNS=0
E2E_TARGET=""
E2E_EXIT_FILE=""
EXIT_CODE=""
# Both the server and the commands read UTF-8 unless a command is given another locale.
export LC_ALL=C.UTF-8

E2E_SOCKET_PATH=""
e2e_cleanup() {
  if command -v tmux >/dev/null 2>&1; then
    # A server first started in a subshell left no path here.
    [ -n "$E2E_SOCKET_PATH" ] || E2E_SOCKET_PATH=$(tmx display -p -t idle '#{socket_path}' 2>/dev/null)
    tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
    # tmux leaves the socket file behind.
    [ -n "$E2E_SOCKET_PATH" ] && rm -f "$E2E_SOCKET_PATH"
  fi
  rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

tmx() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# Starts the script's server unless it runs. It holds an idle session so that every later session
# is born 80x25 without a status line: a program that reads the terminal size at start-up must
# never see it change.
e2e_start_server() {
  [ -n "$E2E_SOCKET_PATH" ] && return 0
  if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed; the end-to-end tests need it (apt-get install -y tmux)" >&2
    exit 1
  fi
  if ! tmx has-session -t idle 2>/dev/null; then
    tmx new-session -d -s idle -x 80 -y 25 "exec sleep 1000000" \; set-option -g status off \
      || { echo "cannot start a tmux server" >&2; exit 1; }
  fi
  E2E_SOCKET_PATH=$(tmx display -p -t idle '#{socket_path}')
}

fail() {
  E2E_FAILURES=$((E2E_FAILURES + 1))
  printf 'FAIL: %s\n' "$*" >&2
  return 1
}

# Prints the screen of the last command, for a failure report.
show_screen() {
  [ -n "$E2E_TARGET" ] || return 0
  echo "---- screen of $E2E_TARGET (cursor: $(cursor_state)) ----" >&2
  screen_text | sed 's/^/|/' >&2
  echo "----" >&2
}

check() {
  local name=$1 expected=$2 actual=$3
  [ "$expected" == "$actual" ] && return 0
  fail "$name"
  diff -u --label expected --label actual <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") >&2
  return 1
}

check_contains() {
  local name=$1 needle=$2 text=$3
  [[ "$text" == *"$needle"* ]] && return 0
  fail "$name: missing $(printf '%q' "$needle")"
  printf '%s\n' "$text" | sed 's/^/|/' >&2
  return 1
}

# Compares the screen (or any text given as third argument) with a golden file.
check_file() {
  local name=$1 file=$2
  local actual=${3-$(screen_text)}
  check "$name (against $file)" "$(cat "$file")" "$actual"
}

check_no_escape() {
  local name=$1 file=$2
  if LC_ALL=C grep -q $'\x1b' "$file"; then
    fail "$name: $file holds an escape byte"
    LC_ALL=C grep -n $'\x1b' "$file" | cat -v | head -5 >&2
    return 1
  fi
}

# Parses [-C dir] [-e NAME=VALUE]... [-o file] into E2E_RUN_DIR, E2E_RUN_ENV and E2E_RUN_RECORD;
# sets E2E_SHIFT.
e2e_parse_run_options() {
  E2E_RUN_DIR=$PWD
  E2E_RUN_ENV=()
  E2E_RUN_RECORD=""
  E2E_SHIFT=0
  while [ $# -gt 0 ]; do
    case $1 in
      -C) E2E_RUN_DIR=$2; shift 2; E2E_SHIFT=$((E2E_SHIFT + 2)) ;;
      -e) E2E_RUN_ENV+=("$2"); shift 2; E2E_SHIFT=$((E2E_SHIFT + 2)) ;;
      -o) E2E_RUN_RECORD=$2; shift 2; E2E_SHIFT=$((E2E_SHIFT + 2)) ;;
      *) break ;;
    esac
  done
}

start_in_terminal() {
  e2e_start_server
  e2e_parse_run_options "$@"
  shift "$E2E_SHIFT"
  [ "${1-}" == "--" ] && shift
  E2E_RUNS=$((E2E_RUNS + 1))
  E2E_TARGET="run$E2E_RUNS"
  E2E_EXIT_FILE="$E2E_DIR/$E2E_TARGET.exit"
  EXIT_CODE=""
  local script="$E2E_DIR/$E2E_TARGET.sh" variable
  {
    for variable in "${E2E_RUN_ENV[@]}"; do echo "export $(printf '%q' "$variable")"; done
    if [ -n "$E2E_RUN_RECORD" ]; then
      # The pane's own client command: the pipe is open before the command writes a byte.
      printf 'tmux pipe-pane -O -t "$TMUX_PANE" %q\n' "cat > $(printf '%q' "$E2E_RUN_RECORD")"
    fi
    # A trap, unlike an ignored signal, is not passed on to the command, and it keeps this
    # shell alive when the command dies of an interrupt.
    echo "trap : INT"
    echo "code=126"
    echo "if cd -- $(printf '%q' "$E2E_RUN_DIR"); then"
    printf '  %q' "$@"
    echo
    echo '  code=$?'
    echo "fi"
    # The title change passes through the terminal after all the command wrote, without
    # touching the screen: once tmux shows it, the screen is final.
    echo "printf '\\033]2;$E2E_TARGET-ended\\033\\\\'"
    echo "echo \$code > $(printf '%q' "$E2E_EXIT_FILE")"
    echo "exec sleep 1000000"
  } >"$script"
  tmx new-session -d -s "$E2E_TARGET" -x 80 -y 25 "exec bash $(printf '%q' "$script")"
}

E2E_PROMPT="shell>"
# dash rather than bash: bash puts back its own terminal settings when a job stops, which would
# hide what the stopped program left.
start_shell() {
  start_in_terminal "$@" -e "PS1=$E2E_PROMPT " -e ENV= -- dash -i
  wait_for_text "$E2E_PROMPT"
}

# Polls until the command succeeds; false after the timeout.
wait_for() {
  local timeout=$E2E_TIMEOUT
  if [ "${1-}" == "-t" ]; then timeout=$2; shift 2; fi
  local deadline=$((SECONDS + timeout))
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
    sleep 0.05
  done
}

e2e_screen_has() { [[ "$(screen_text)" == *"$1"* ]]; }

wait_for_text() {
  local text=$1 timeout=${2:-$E2E_TIMEOUT}
  wait_for -t "$timeout" e2e_screen_has "$text" && return 0
  fail "the screen never showed $(printf '%q' "$text") within ${timeout}s"
  show_screen
  return 1
}

e2e_command_ended() {
  [ -s "$E2E_EXIT_FILE" ] && [ "$(tmx display -p -t "$E2E_TARGET" '#{pane_title}')" == "$E2E_TARGET-ended" ]
}

wait_for_exit() {
  local timeout=${1:-$E2E_TIMEOUT}
  if ! wait_for -t "$timeout" e2e_command_ended; then
    fail "$E2E_TARGET did not end within ${timeout}s"
    show_screen
    return 1
  fi
  EXIT_CODE=$(cat "$E2E_EXIT_FILE")
}

e2e_file_ends_with() { [ -e "$1" ] && [ "$(tail -c "${#2}" "$1")" == "$2" ]; }

# The recording ends with the title change that marks the end of the command; the bytes before it
# are what the command sent.
terminal_output() {
  local file=$1 ending
  ending=$(printf '\033]2;%s-ended\033\\' "$E2E_TARGET")
  if ! wait_for e2e_file_ends_with "$file" "$ending"; then
    fail "$file never recorded the end of $E2E_TARGET"
    return 1
  fi
  head -c "$(($(stat -c %s "$file") - ${#ending}))" "$file"
}

screen_text() { tmx capture-pane -p -t "$E2E_TARGET"; }
screen_colours() { tmx capture-pane -p -e -t "$E2E_TARGET"; }
screen_row() { screen_text | sed -n "${1}p"; }

cursor_state() {
  local x y visible
  read -r x y visible < <(tmx display -p -t "$E2E_TARGET" '#{cursor_x} #{cursor_y} #{cursor_flag}')
  echo "$((x + 1)) $((y + 1)) $visible"
}

send_keys() { tmx send-keys -t "$E2E_TARGET" "$@"; }

run_to_file() {
  e2e_parse_run_options "$@"
  shift "$E2E_SHIFT"
  local out=$1 err=$2
  shift 2
  [ "${1-}" == "--" ] && shift
  EXIT_CODE=0
  (cd -- "$E2E_RUN_DIR" && exec env "${E2E_RUN_ENV[@]}" "$@" </dev/null >"$out" 2>"$err") || EXIT_CODE=$?
}

# The files of directory BELOW on two boards (the native program's and one built for another
# system, say), by name and byte for byte: compare_boards NAME BELOW FIRST SECOND
compare_boards() {
  local name=$1 below=$2 first=$3 second=$4 file
  check "$name: files in $below" "$(ls -A "$first/$below")" "$(ls -A "$second/$below")"
  for file in $(ls -A "$first/$below"); do
    [ -f "$first/$below/$file" ] || continue
    cmp "$first/$below/$file" "$second/$below/$file" >&2 || fail "$name: $below/$file differs"
  done
}

copy_sample_bbs() {
  local name=$1
  mkdir -p "$E2E_DIR/$name"
  cp -r "${KORVAL_SOURCE_DIR:?}/sample/drive_c" "$E2E_DIR/$name/"
  BBS="$E2E_DIR/$name/drive_c"
  BULLETINS="$BBS/SF/BULLETIN"
  # The tests see the bulletin directory as runs leave it: without the file that keeps it in the
  # sample's copies.
  rm "$BULLETINS/README.TXT"
}

# The eight bulletins a run on the sample writes.
SAMPLE_BULLETINS="DOORS.BBS DOORS.CLR GENERAL.BBS GENERAL.CLR MESSAGES.BBS MESSAGES.CLR MODEM.BBS MODEM.CLR"

# A previous set of bulletins in $BULLETINS, one line each.
# Sets on directory $1 the mark a run killed there leaves (its extended attribute), as a test that
# plants a stale temporary file by hand must: a directory without it is not looked through.
mark_unfinished() { setfattr -n user.korval.unfinished -v 1 "$1"; }

# Prints "marked" when directory $1 carries that mark, "unmarked" when it does not.
unfinished_mark() {
  if getfattr --absolute-names -n user.korval.unfinished "$1" >/dev/null 2>&1; then echo marked; else echo unmarked; fi
}

put_previous_bulletins() {
  local name
  for name in $SAMPLE_BULLETINS; do printf 'previous %s\r\n' "$name" >"$BULLETINS/$name"; done
}

run_korval() {
  run_to_file -C "$BBS/KORVAL" -e "KORVAL_DRIVE_C=$BBS" -e 'SFPATH=C:\SF' "$@"
}

bbs_env() { echo "-e KORVAL_DRIVE_C=$BBS -e SFPATH=C:\\SF -e KORVAL_SITENAME=The_Sample_Board"; }

# The colour sequence in force at the first occurrence of $2 in row $1 of the coloured screen: the
# last one before it, on that row or above (tmux writes a sequence only where colours change).
colour_before() {
  local screen row
  screen=$(screen_colours)
  row=$(sed -n "${1}p" <<<"$screen")
  { head -n "$(($1 - 1))" <<<"$screen"; printf '%s' "${row%%"$2"*}"; } |
    grep -oE $'\e\\[[0-9;]*m' | tail -n 1 | cat -v
}

# Generous: a loaded machine must not make the time from a signal to the end flaky; the figures
# printed tell the real story.
E2E_SIGNAL_MILLISECONDS=1000

check_time() {
  local what=$1 milliseconds=$2
  echo "time from signal to exit: $what: ${milliseconds} ms"
  [ "$milliseconds" -le "$E2E_SIGNAL_MILLISECONDS" ] || fail "$what: ended ${milliseconds} ms after the signal"
}

KEPT=""
E2E_KEEPER=""
start_kept() {
  e2e_parse_run_options "$@"
  local options=("${@:1:E2E_SHIFT}")
  shift "$E2E_SHIFT"
  [ "${1-}" == "--" ] && shift
  KEPT=$1
  shift
  if [ -z "$E2E_KEEPER" ]; then
    E2E_KEEPER="$E2E_DIR/keeper.sh"
    cat >"$E2E_KEEPER" <<'EOF'
stem=$1
shift
stty -g >"$stem.before"
bash -c 'echo $$ >"$0.pid"; exec "$@"' "$stem" "$@"
code=$?
date +%s%N >"$stem.ended"
stty -g >"$stem.after"
exit $code
EOF
  fi
  start_in_terminal "${options[@]}" -- bash "$E2E_KEEPER" "$KEPT" "$@"
}

signal_kept() {
  local what=$1 signal=$2 code=$3 sent
  sent=$(date +%s%N)
  kill -s "$signal" "$(cat "$KEPT.pid")"
  wait_for_exit 10 || return 1
  check "$what: exit code" "$code" "$EXIT_CODE"
  check_time "$what" $((($(cat "$KEPT.ended") - sent) / 1000000))
  check "$what: terminal settings" "$(cat "$KEPT.before")" "$(cat "$KEPT.after")"
  check "$what: cursor visible" 1 "$(cursor_state | cut -d' ' -f3)"
  return 0
}

e2e_finish() {
  if [ "$E2E_FAILURES" -ne 0 ]; then
    echo "$E2E_FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}
