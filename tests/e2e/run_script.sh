#!/usr/bin/env bash
# scripts/run.sh opens Zorvane with a local catalogue service on 127.0.0.1:8470: it starts one when
# nothing listens there and stops that one again when Zorvane ends or when run.sh is told to stop;
# a service that was already running it leaves running. Its exit code is Zorvane's.
#
# run.sh runs on a build made for it here: the real zorvane-catalogue and, as zorvane, a stand-in
# that notes who listens on the port and ends when the test says so.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# This test listens on 127.0.0.1:8470: it runs on a network of its own.
[[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] ||
  exec "$here/../support/in_private_net.sh" bash "$0" "$@"

run_script=$here/../../scripts/run.sh
service_binary=$build/tools/catalogue_service/zorvane-catalogue
[[ -x $service_binary ]] || { echo "build zorvane-catalogue in $build first"; exit 1; }

fail() {
  echo "FAIL: $*"
  exit 1
}
listening() { (exec 3<>/dev/tcp/127.0.0.1/8470) 2>/dev/null; }
# The process that listens on 127.0.0.1:8470, empty when none.
listener() { ss -ltnpH 'sport = :8470' | grep -o 'pid=[0-9]*' | head -n 1 | cut -d= -f2; }

tmp=$(mktemp -d /tmp/zorvane-run-script.XXXXXX)
runner=
own_service=
started=
cleanup() {
  [[ -z $runner ]] || kill -TERM "$runner" 2>/dev/null || true
  # A service run.sh failed to stop.
  [[ -z $started ]] || kill -TERM "$started" 2>/dev/null || true
  [[ -z $own_service ]] || kill -TERM "$own_service" 2>/dev/null || true
  touch "$tmp/close"
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

fake=$tmp/build
mkdir -p "$fake/tools/catalogue_service"
ln -s "$service_binary" "$fake/tools/catalogue_service/zorvane-catalogue"
cat >"$fake/zorvane" <<EOF
#!/usr/bin/env bash
# Stand-in for zorvane: notes its own process and the one listening on 127.0.0.1:8470, then runs
# until told to close (close, or close.PID for this one alone).
echo \$\$ >"$tmp/zorvane.pid"
ss -ltnpH 'sport = :8470' | grep -o 'pid=[0-9]*' | head -n 1 | cut -d= -f2 >"$tmp/listener.new"
mv "$tmp/listener.new" "$tmp/listener"
until [[ -e "$tmp/close" || -e "$tmp/close.\$\$" ]]; do sleep 0.05; done
rm -f "$tmp/close" "$tmp/close.\$\$"
exit 7
EOF
chmod +x "$fake/zorvane"

# Starts run.sh on the stand-in build and waits until the stand-in runs.
open() {
  rm -f "$tmp/listener" "$tmp/close"
  ZORVANE_BUILD_DIR=$fake bash "$run_script" 2>>"$tmp/runner.err" &
  runner=$!
  for _ in $(seq 200); do
    [[ -e $tmp/listener ]] && return 0
    kill -0 "$runner" 2>/dev/null || fail "run.sh ended before it started zorvane"
    sleep 0.05
  done
  fail "run.sh did not start zorvane"
}
# Waits for run.sh to end (10 s at most) and sets status to its exit code.
await_runner() {
  for _ in $(seq 100); do
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$runner" 2>/dev/null && fail "run.sh still runs 10 s after $1"
  status=0
  wait "$runner" || status=$?
  runner=
}

# ---- nothing listens: run.sh starts the service and stops it when Zorvane ends --------------------
listening && fail "127.0.0.1:8470 is taken in this test's own network namespace"
open
started=$(cat "$tmp/listener")
[[ -n $started ]] || fail "no service listened on 127.0.0.1:8470 when zorvane started"
[[ $(readlink "/proc/$started/exe") == "$(readlink -f "$service_binary")" ]] ||
  fail "the process listening on 127.0.0.1:8470 is not zorvane-catalogue: $(readlink "/proc/$started/exe")"
touch "$tmp/close"
await_runner "zorvane ended"
[[ $status == 7 ]] || fail "run.sh exited $status, expected zorvane's exit code 7"
kill -0 "$started" 2>/dev/null && fail "the service run.sh started (pid $started) still runs after zorvane ended"
listening && fail "something still listens on 127.0.0.1:8470 after run.sh ended"
echo "ok 1 - the service run.sh started stops when zorvane ends; run.sh exits with zorvane's code"
grep -q '^zorvane-catalogue: serving ' "$tmp/runner.err" ||
  fail "the service's own output did not reach run.sh's standard error: $(cat "$tmp/runner.err")"
echo "ok 1a - the service's output goes to run.sh's standard error"

# ---- told to stop: zorvane and the service stop --------------------------------------------------
open
started=$(cat "$tmp/listener")
[[ -n $started ]] || fail "no service listened on 127.0.0.1:8470 when zorvane started"
zorvane=$(cat "$tmp/zorvane.pid")
kill -TERM "$runner"
await_runner "SIGTERM"
kill -0 "$zorvane" 2>/dev/null && fail "zorvane still runs after run.sh was stopped"
kill -0 "$started" 2>/dev/null && fail "the service run.sh started still runs after run.sh was stopped"
listening && fail "something still listens on 127.0.0.1:8470 after run.sh was stopped"
echo "ok 2 - stopping run.sh stops zorvane and the service it started"

# ---- a service is already running: run.sh uses it and leaves it running --------------------------
"$service_binary" 2>"$tmp/service.err" &
own_service=$!
for _ in $(seq 100); do
  listening && break
  kill -0 "$own_service" 2>/dev/null || fail "zorvane-catalogue did not start: $(cat "$tmp/service.err")"
  sleep 0.1
done
[[ $(listener) == "$own_service" ]] || fail "the test's own zorvane-catalogue does not listen on 127.0.0.1:8470"
open
[[ $(cat "$tmp/listener") == "$own_service" ]] || fail "zorvane did not find the running service on 127.0.0.1:8470"
touch "$tmp/close"
await_runner "zorvane ended"
[[ $status == 7 ]] || fail "run.sh exited $status, expected zorvane's exit code 7"
kill -0 "$own_service" 2>/dev/null || fail "run.sh stopped a service it had not started"
[[ $(listener) == "$own_service" ]] || fail "the service that was already running no longer listens after run.sh ended"
echo "ok 3 - a service that was already running stays running"
kill -TERM "$own_service"
wait "$own_service" 2>/dev/null || true
own_service=

# ---- two windows share a service: it stops only when the last of them ends ------------------------
# Each stand-in is a window of its own, as two Zorvanes are where no session bus makes them one.
open
first_runner=$runner
first=$(cat "$tmp/zorvane.pid")
started=$(cat "$tmp/listener")
[[ -n $started ]] || fail "no service listened on 127.0.0.1:8470 when the first zorvane started"
open
second=$(cat "$tmp/zorvane.pid")
[[ $(cat "$tmp/listener") == "$started" ]] || fail "the second zorvane did not find the first one's service"
touch "$tmp/close.$first"
sleep 1.5 # time enough for the first launcher to stop its service, were it to
kill -0 "$started" 2>/dev/null || fail "the service stopped when the first window closed, under the second"
listening || fail "the service no longer listens while the second window runs"
touch "$tmp/close.$second"
await_runner "the second zorvane ended"
runner=$first_runner
await_runner "the last zorvane ended"
kill -0 "$started" 2>/dev/null && fail "the service still runs after the last window that used it ended"
listening && fail "something still listens on 127.0.0.1:8470 after both windows ended"
echo "ok 4 - a service shared by two windows stops only when the last of them ends"
