#!/usr/bin/env bash
# Runs a command under a private X server (1600 x 900). Xvfb picks a free display number itself
# (-displayfd), so several of these can start at once; xvfb-run -a can race for the same number.
set -euo pipefail
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$fdfile" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -f "$fdfile"' EXIT
for _ in $(seq 200); do
  [[ -s $fdfile ]] && break
  sleep 0.05
done
display=$(tr -d '\n' <"$fdfile")
[[ -n $display ]] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" "$@"
