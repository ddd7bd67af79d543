#!/usr/bin/env bash
# Runs one test executable with a throwaway HOME and, when asked, its own X server.
# Usage: run-test.sh offscreen|xvfb|tray|wm|dbus|a11y|wayland EXECUTABLE [ARGS...]
#   wm:   the tray plus openbox, an EWMH window manager
#   a11y: wm on a private D-Bus session bus, where the accessibility bus
#         (at-spi-bus-launcher) starts when a program first asks for it
#   dbus: an X server and a private D-Bus session bus; the test starts the
#         desktop's parts (watcher, tray host, notifications) itself
#   wayland: dbus plus weston, a Wayland compositor, nested in the X server
#         (its x11 back-end gives it a seat that xdotool drives); a Wayland
#         session to the programs (WAYLAND_DISPLAY, XDG_SESSION_TYPE)
# The X server's screen is 1280x800 unless CV_XVFB_SCREEN says otherwise (WxHxD).
set -u
mode=$1; shift
home=$(mktemp -d "${TMPDIR:-/tmp}/cv-test-home.XXXXXX")
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/.run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$home/AppData/Local/Carrowvane"
# English, whatever the caller's language: a test that wants another sets it.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
# A private single-instance key, so tests never meet a copy the user is running.
export CARROWVANE_INSTANCE_KEY="cv-test-$$-$RANDOM"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
if [ -f "$(dirname "$0")/lsan.supp" ]; then
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0}"
fi

pids=()
cleanup() {
  for p in "${pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

case "$mode" in
  offscreen)
    export QT_QPA_PLATFORM=offscreen
    ;;
  xvfb|tray|wm|dbus|a11y|wayland)
    unset QT_QPA_PLATFORM
    dfile="$home/.display"
    screen="${CV_XVFB_SCREEN:-1280x800x24}"
    Xvfb -displayfd 9 -screen 0 "$screen" -nolisten tcp 9>"$dfile" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 1 100); do [ -s "$dfile" ] && break; sleep 0.05; done
    export DISPLAY=":$(head -n1 "$dfile")"
    if [ "$mode" = dbus ] || [ "$mode" = a11y ] || [ "$mode" = wayland ]; then
      afile="$home/.bus"
      dbus-daemon --session --nofork --nopidfile --print-address=9 9>"$afile" >/dev/null 2>&1 &
      pids+=($!)
      for _ in $(seq 1 100); do [ -s "$afile" ] && break; sleep 0.05; done
      DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$afile")"
      export DBUS_SESSION_BUS_ADDRESS
    else
      # no session bus of the caller's: a test sees only the desktop it made
      unset DBUS_SESSION_BUS_ADDRESS
    fi
    if [ "$mode" = wayland ]; then
      width=${screen%%x*}; rest=${screen#*x}; height=${rest%%x*}
      # no animations (a fading window has no colour a test can find), no panel
      printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nstartup-animation=none\nanimation=none\nclose-animation=none\nfocus-animation=none\n' >"$home/weston.ini"
      weston --backend=x11-backend.so --socket=cv-wayland --width="$width" --height="$height" \
        --use-pixman --config="$home/weston.ini" >"$home/weston.log" 2>&1 &
      pids+=($!)
      for _ in $(seq 1 200); do [ -S "$XDG_RUNTIME_DIR/cv-wayland" ] && break; sleep 0.05; done
      export WAYLAND_DISPLAY=cv-wayland XDG_SESSION_TYPE=wayland
    fi
    if [ "$mode" = a11y ]; then
      # only the program under test on the accessibility bus
      export NO_AT_BRIDGE=1
    fi
    if [ "$mode" = tray ] || [ "$mode" = wm ] || [ "$mode" = a11y ]; then
      # On a busy machine trayer now and then fails to open a display that has
      # only just come up ("cannot open display") and ends; start it again.
      for _attempt in 1 2 3; do
        trayer --edge top --align right --widthtype request --height 24 --transparent false >"$home/trayer.log" 2>&1 &
        tray_pid=$!
        # wait until the tray owns the system-tray selection and its panel is mapped
        for _ in $(seq 1 100); do
          kill -0 "$tray_pid" 2>/dev/null || break
          xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || true
          xdotool search --onlyvisible --class trayer >/dev/null 2>&1 && break
          sleep 0.1
        done
        kill -0 "$tray_pid" 2>/dev/null && break
        wait "$tray_pid" 2>/dev/null
      done
      pids+=($tray_pid)
      export CV_TRAY_PID=$tray_pid
    fi
    if [ "$mode" = wm ] || [ "$mode" = a11y ]; then
      # after the tray: a panel mapped while openbox starts up may never be managed
      openbox --sm-disable >"$home/openbox.log" 2>&1 &
      pids+=($!)
      # wait until the window manager announces itself (slow on a busy machine)
      for _ in $(seq 1 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
      done
    fi
    ;;
  *) echo "run-test.sh: unknown mode $mode" >&2; exit 2 ;;
esac

"$@"
rc=$?
exit $rc
