# Shared by the end-to-end scripts (source it, with the script's own arguments): a network namespace
# and an X server of the script's own, a work folder, background processes that end with the script,
# the catalogue service, a window manager and Zorvane's window.
#   source "$here/../support/e2e.sh" NAME SCREEN "$@"
# NAME names the work folder in /tmp. SCREEN is `x` to run under an X server of the script's own
# (with_xvfb.sh), `x-bus` to run there on a further session bus of its own, `none` for no X server.
# The script is first run again in a network namespace of its own (in_private_net.sh) and, as SCREEN
# says, under its X server; there $build is set to the build folder, its first argument, and $log to
# the catalogue service's request log in the work folder.

e2e_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e_name=$1 e2e_screen=$2
shift 2
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$e2e_support/in_private_net.sh" bash "$0" "$@"
case $e2e_screen in
  x) [[ -n ${ZORVANE_XVFB_DISPLAY:-} ]] || exec "$e2e_support/with_xvfb.sh" bash "$0" "$@" ;;
  x-bus) [[ -n ${ZORVANE_XVFB_DISPLAY:-} ]] || exec "$e2e_support/with_xvfb.sh" dbus-run-session -- bash "$0" "$@" ;;
  none) ;;
  *) echo "e2e.sh: SCREEN is x, x-bus or none, not '$e2e_screen'" >&2; exit 2 ;;
esac
build=$(cd "${1:?build directory}" && pwd)

work=$(mktemp -d "/tmp/zorvane-$e2e_name.XXXXXX")
log=$work/requests.log
pids=()
keep_work=${keep_work:-}
e2e_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [[ $keep_work == 1 ]] || rm -rf "$work"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*"
  keep_work=1
  import -window root "$work/failure.png" 2>/dev/null || true
  echo "what the test saw is kept in $work"
  exit 1
}

# Polls the shell condition for up to TENTHS tenths of a second.
wait_for() { # CONDITION [TENTHS]
  local condition=$1 tenths=${2:-100}
  for _ in $(seq "$tenths"); do
    eval "$condition" && return 0
    sleep 0.1
  done
  return 1
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/${1:-8470}") 2>/dev/null; }

# Starts zorvane-catalogue with the options given and waits until it listens (on --port, or 8470).
start_service() { # [SERVICE OPTIONS...]
  local port=8470 args=("$@")
  for ((i = 0; i < ${#args[@]}; i++)); do [[ ${args[i]} == --port ]] && port=${args[i + 1]}; done
  "$build/tools/catalogue_service/zorvane-catalogue" "$@" >>"$work/service.out" 2>&1 &
  pids+=($!)
  wait_for "listening $port" || fail "zorvane-catalogue did not start on $port"
}

# Starts openbox and waits until it manages the screen.
start_openbox() {
  openbox >"$work/openbox.out" 2>&1 &
  pids+=($!)
  wait_for "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" || fail "openbox did not start"
}

# Starts zorvane and sets $zorvane (its pid) and $window (its window) once it shows.
start_zorvane() {
  "$build/zorvane" >"$work/zorvane.out" 2>&1 &
  zorvane=$!
  pids+=($zorvane)
  window=""
  wait_for 'window=$(xdotool search --onlyvisible --name "^Zorvane$" 2>/dev/null | head -n 1); [[ -n $window ]]' 200 ||
    fail "no Zorvane window appeared"
}

# Whether the zorvane that start_zorvane started still runs.
running() { kill -0 "$zorvane" 2>/dev/null; }
# A second window named as Zorvane's (the exit question), or nothing.
other_window() { xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | grep -vx "$window" | head -n 1 || true; }

step() { echo "== $*"; }

# Waits up to 15 s for COUNT requests matching PATTERN in the service's --log file; WHAT names the step.
expect_requests() { # PATTERN COUNT-AT-LEAST WHAT
  wait_for "(( \$(requests '$1') >= $2 ))" 150 || fail "$3: expected $2 requests matching $1, saw $(requests "$1")"
}

# How many pixels of two pictures NAME.png in the work folder differ (ImageMagick's absolute error count).
differing() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1 || true; }

# Gives a window the keyboard focus, through the window manager where there is one.
focus() { xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"; }

# Answers the exit question that shows with a key: Return for OK, Escape for Cancel.
answer_question() { # KEY
  local question
  question=$(other_window)
  focus "$question"
  xdotool key "$1"
}

# Zorvane ends within 5 s with exit code 0; WHAT names the step.
expect_exit_ok() { # WHAT
  wait_for '! running' 50 || fail "$1: zorvane still runs"
  local code=0
  wait "$zorvane" || code=$?
  ((code == 0)) || fail "$1: exit code $code"
}

# Requests in the service's --log file whose target matches the extended regular expression.
requests() { # PATTERN [LOG]
  grep -o '"target":"[^"]*"' "${2:-$work/requests.log}" 2>/dev/null | cut -d'"' -f4 | grep -Ec "$1" || true
}

# The sanitizers the build in $build was made with (scripts/sanitize.sh's ZORVANE_SANITIZE, e.g.
# "address,undefined"), or nothing for a plain build. A test that times the program may allow a
# sanitizer build more time.
build_sanitizers() { sed -n 's/^ZORVANE_SANITIZE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true; }
