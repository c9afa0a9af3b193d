# Shared by the scripts that check zorvane-catalogue over HTTP (source it once $service and $base
# are set): numbered checks, a work folder, and the service started under a time limit of its own
# and stopped with the script.
#   source "$here/../support/service_checks.sh" NAME SECONDS
# NAME names the work folder ($tmp) in /tmp; SECONDS is the longest a started service may run.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
passed=0
pass() {
  passed=$((passed + 1))
  echo "ok $passed - $*"
}

[[ -x $service ]] || fail "$service is missing: build the target zorvane-catalogue"
tmp=$(mktemp -d "/tmp/zorvane-$1.XXXXXX")
service_seconds=$2
service_pid=
stop_service() {
  if [[ -n $service_pid ]]; then
    kill -TERM "$service_pid" 2>/dev/null
    wait "$service_pid" 2>/dev/null
    service_pid=
  fi
}
trap 'stop_service; rm -rf "$tmp"' EXIT

# The service runs under timeout, so it ends by itself even when the script is killed outright;
# timeout passes SIGTERM on to it.
start_service() {
  timeout -s TERM "$service_seconds" "$service" "$@" 2>"$tmp/service.err" &
  service_pid=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null -m 1 "$base/" && return 0
    kill -0 "$service_pid" 2>/dev/null || fail "zorvane-catalogue did not start: $(cat "$tmp/service.err")"
    sleep 0.1
  done
  fail "zorvane-catalogue does not answer on $base"
}
