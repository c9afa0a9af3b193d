#!/usr/bin/env bash
# Runs a command in a network namespace of its own (as root directly; otherwise through a user
# namespace, unshare -rn, so no root is needed), with only the loopback interface, brought up. The
# command and everything it starts get their own 127.0.0.1: a test can listen on the port compiled
# into the program (8470) while a demo service or another test holds it outside, and tests run in
# parallel.
#
# Unix sockets bound to a path still reach across namespaces, abstract ones (which X servers and
# D-Bus also use) do not: start the X server, the bus and their clients all inside.
#
# Inside, ZORVANE_PRIVATE_NET names the namespace (as /proc/self/ns/net reads), so a script can
# tell whether it already runs in one:
#   [[ ${ZORVANE_PRIVATE_NET:-} == "$(readlink /proc/self/ns/net)" ]] || exec in_private_net.sh bash "$0" "$@"
set -euo pipefail
(($# > 0)) || { echo "usage: ${0##*/} COMMAND [ARG...]" >&2; exit 2; }
for tool in unshare ip; do
  command -v "$tool" >/dev/null || {
    echo "${0##*/}: '$tool' is missing (util-linux, iproute2: scripts/install-deps.sh installs them)" >&2
    exit 1
  }
done
# Root makes the network namespace directly. Anyone else needs a user namespace for it, which
# also works for root, except in a chroot, where the kernel refuses user namespaces.
namespaces=(--net)
[[ $(id -u) == 0 ]] && unshare --net true 2>/dev/null || namespaces=(--user --map-root-user --net)
if ! problem=$(unshare "${namespaces[@]}" true 2>&1); then
  echo "${0##*/}: cannot make a network namespace: $problem" >&2
  echo "  (without root it takes a user namespace; those may be turned off: see" \
    "user.max_user_namespaces, and on Ubuntu kernel.apparmor_restrict_unprivileged_userns; in a" \
    "container, its seccomp profile)" >&2
  exit 1
fi
exec unshare "${namespaces[@]}" -- bash -c '
  set -e
  ip link set lo up
  ZORVANE_PRIVATE_NET=$(readlink /proc/self/ns/net)
  export ZORVANE_PRIVATE_NET
  exec "$@"' in_private_net "$@"
