#!/usr/bin/env bash
# End to end: the demo service and the real app window under Xvfb with a throwaway keyring.
# Signs in with the demo account by typing into the window, waits for the signed-in window,
# and saves a screenshot of it; then walks every section of the navigation at 1400 and 800
# pixels wide and saves a screenshot of each beside the first (<shot>-<section>-<width>.png).
# usage: signin.sh <bin dir> <screenshot.png>   (run inside with-keyring and xvfb-run)
set -euo pipefail
bin=$1
shot=$2
work=$(mktemp -d -t tezo-e2e.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "e2e: $*" >&2; echo "--- service log" >&2; cat "$work/service.log" >&2 || true;
         echo "--- app log" >&2; cat "$work/app.log" >&2 || true; exit 1; }

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

TEZO_DEMO_PORT=0 TEZO_DEMO_DB="$work/demo.sqlite" "$bin/tezo-demo-service" >"$work/service.log" 2>&1 &
pids+=($!)
wait_for 20 grep -q '^listening on' "$work/service.log" || fail "the demo service did not start"
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/service.log")

TEZO_CRM_REPORT_FIRST_FRAME=1 TEZO_CRM_SERVICE_URL="http://127.0.0.1:$port" "$bin/tezo-crm" \
  >"$work/app.log" 2>&1 &
pids+=($!)
wait_for 30 xdotool search --name '^TEZO CRM$' || fail "the window did not appear"
window=$(xdotool search --name '^TEZO CRM$' | head -n 1)
# Typing before the sign-in screen is drawn would go nowhere (slow under the sanitizers).
wait_for 60 grep -q '^first-frame' "$work/app.log" || fail "the sign-in screen did not appear"
sleep 0.5
xdotool windowfocus --sync "$window"

# The e-mail field has focus; Enter moves to the password, Enter in the password signs in.
xdotool type --delay 20 'demo@tezo.local'
xdotool key Return
xdotool type --delay 20 'demo12345'
xdotool key Return

wait_for 60 xdotool search --name '^TEZO CRM — ' || fail "the window did not reach the signed-in state"
sleep 1 # the page is on screen; give the renderer a frame or two before the picture
import -window root "$shot"
echo "e2e: signed in as: $(xdotool getwindowname "$window")"
echo "e2e: screenshot saved to $shot"

# Alt+1…Alt+8 are the sections of the navigation, in order.
sections="1:dashboard 2:clients 3:contracts 4:planner 5:communications 6:partner 7:statistics
  8:settings"
for width in 1400 800; do
  xdotool windowsize --sync "$window" "$width" 880 || true
  xdotool windowmove "$window" 0 0 || true
  for entry in $sections; do
    xdotool windowfocus --sync "$window"
    xdotool key "alt+${entry%%:*}"
    sleep 2 # the page's first records arrive from the demo service
    out="${shot%.png}-${entry#*:}-$width.png"
    import -window root -crop "${width}x880+0+0" "$out"
    echo "e2e: $out"
  done
done
kill -0 "${pids[1]}" || fail "the program ended while walking the sections"
