#!/usr/bin/env bash
# End to end: the demo service and the real app window under Xvfb with a throwaway keyring.
# Signs in with the demo account by typing into the window, waits for the signed-in window,
# and saves a screenshot of it; then walks every section of the navigation at 1400 and 800
# pixels wide and saves a screenshot of each beside the first (<shot>-<section>-<width>.png).
# With TEZO_BUS_SERVICES, then closes the program and clicks a notification of it: the bus
# starts it again and it opens the contract (<shot>-opened-from-notification.png).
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

# A notification clicked while the program is closed: the desktop starts the program through
# its bus name and asks it to open the record (what the desktop's notification list does, done
# here with gdbus). The stored session brings the home screen, which opens the contract. Only on
# a bus that starts services from TEZO_BUS_SERVICES (scripts/with-keyring).
if [ -n "${TEZO_BUS_SERVICES:-}" ]; then
  kill "${pids[1]}"
  wait "${pids[1]}" 2>/dev/null || true
  # The desktop session's environment, as a desktop passes it to the programs its bus starts.
  {
    echo '#!/usr/bin/env bash'
    export -p
    echo "export TEZO_CRM_SERVICE_URL=http://127.0.0.1:$port"
    echo "echo \$\$ >'$work/activated.pid'"
    echo "exec '$bin/tezo-crm' >>'$work/activated.log' 2>&1"
  } >"$work/activated.sh"
  chmod +x "$work/activated.sh"
  printf '[D-BUS Service]\nName=ru.tezo.crm\nExec=%s\n' "$work/activated.sh" \
    >"$TEZO_BUS_SERVICES/ru.tezo.crm.service"
  gdbus call --session --timeout 120 --dest ru.tezo.crm --object-path /ru/tezo/crm \
    --method org.freedesktop.Application.ActivateAction open-notification "[<'contract:1'>]" '{}' \
    >/dev/null || { cat "$work/activated.log" >&2 || true; fail "the bus did not start the program"; }
  [ -s "$work/activated.pid" ] && pids+=("$(cat "$work/activated.pid")")
  wait_for 60 grep -q 'Opening contract 1 from a notification' "$work/activated.log" ||
    { cat "$work/activated.log" >&2; fail "the started program did not open the clicked contract"; }
  wait_for 30 xdotool search --name '^TEZO CRM — ' || fail "the started program is not signed in"
  sleep 2 # the contract arrives from the demo service
  out="${shot%.png}-opened-from-notification.png"
  import -window root "$out"
  echo "e2e: $out"
fi
