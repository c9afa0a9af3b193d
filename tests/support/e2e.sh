# Shared by the end-to-end scripts (source it): a work folder, background processes that end with
# the script, the catalogue service and Zorvane's window. Needs $build, the build folder.
#   source "$here/../support/e2e.sh" NAME   (NAME names the work folder in /tmp)

work=$(mktemp -d "/tmp/zorvane-${1:-e2e}.XXXXXX")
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

# Requests in the service's --log file whose target matches the extended regular expression.
requests() { # PATTERN [LOG]
  grep -o '"target":"[^"]*"' "${2:-$work/requests.log}" 2>/dev/null | cut -d'"' -f4 | grep -Ec "$1" || true
}

# The sanitizers the build in $build was made with (scripts/sanitize.sh's ZORVANE_SANITIZE, e.g.
# "address,undefined"), or nothing for a plain build. A test that times the program may allow a
# sanitizer build more time.
build_sanitizers() { sed -n 's/^ZORVANE_SANITIZE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true; }
