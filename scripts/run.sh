#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Carrowvane Tray as a newcomer would
# try it: against the stand-in runner and agent (a simulated cloud) with an
# isolated demo home folder, so no real files are touched.
# Without a display it runs the program in Xvfb with a system tray (trayer),
# saves a screenshot and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target carrowvane-tray carrowvane-runner carrowvane-agent

demo_home="$root/demo-home"
mkdir -p "$demo_home/AppData/Local/Carrowvane"
export HOME="$demo_home"
export XDG_CONFIG_HOME="$demo_home/.config"
# The stand-ins sit beside the program in build/bin, where it looks first.
export PATH="$root/build/bin:$PATH"

cat <<MSG
Carrowvane Tray demo
  home folder:  $demo_home
  demo account: demo@carrowvane.cloud / carrowvane
  workspaces:   acme, globex, initech (type the bare name; it completes to NAME.carrowvane.cloud)
MSG

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/bin/carrowvane-tray" "$@"
fi

echo "No display: running in Xvfb with trayer as the system tray."
tmp=$(mktemp -d)
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$tmp/display")"
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
trayer_pid=$!
sleep 1
"$root/build/bin/carrowvane-tray" "$@" &
app=$!
sleep 4
shot="$demo_home/screenshot.png"
mkdir -p "$(dirname "$shot")"
import -window root "$shot"
echo "Screenshot of the running program: $shot"
kill "$app" "$trayer_pid" "$xvfb" 2>/dev/null || true
wait 2>/dev/null || true
rm -rf "$tmp"
