#!/usr/bin/env bash
# The X servers of a test run, for the window tests:
#   xvfb_fixture.sh start DIR   starts them, each at a display number the
#                               server picks itself (-displayfd: no race for a
#                               free one), and writes the numbers to DIR:
#     display          1920x1080, no window manager, no notification area
#     display_wm_tray  1920x1080 under openbox, with a notification area
#                      (trayer)
#     display_wm       1024x768 under openbox, without a notification area
#                               "none" in a file when what it needs is not
#                               installed, and the tests of that display skip
#                               themselves
#   xvfb_fixture.sh stop DIR    ends what start began (by its pids)
# The programs' output goes to DIR/<name>.log.
set -euo pipefail
action="${1:-}"
dir="${2:-}"
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"

# Ends the program whose pid is in the file DIR/$1 when it still is the
# named one (a recycled pid is left alone).
stop_pid() {
  local file="$dir/$1" name="$2" pid
  [ -f "$file" ] || return 0
  pid="$(cat "$file")"
  if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

stop_all() {
  local server
  for server in display_wm_tray display_wm; do
    stop_pid "$server.trayer.pid" trayer
    stop_pid "$server.openbox.pid" openbox
  done
  for server in display display_wm_tray display_wm; do
    stop_pid "$server.pid" Xvfb
    rm -f "$dir/$server" "$dir/$server.fd"
  done
  # The single server of earlier versions of this script.
  stop_pid pid Xvfb
  rm -f "$dir/displayfd"
}

# start_server NAME WIDTHxHEIGHT: an Xvfb whose display goes to DIR/NAME.
start_server() {
  local name="$1" size="$2" pid number
  : >"$dir/$name.fd"
  # Its own session, so that the test run's signals reach it only through stop.
  setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    3>"$dir/$name.fd" </dev/null >"$dir/$name.log" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/$name.pid"
  # The server writes its display number once it accepts clients.
  for _ in $(seq 600); do
    if grep -q '^[0-9][0-9]*$' "$dir/$name.fd" 2>/dev/null; then
      number="$(head -n 1 "$dir/$name.fd")"
      echo ":$number" >"$dir/$name"
      echo "Xvfb $size at :$number (pid $pid) for $name"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "Xvfb ended at its start:" >&2
      cat "$dir/$name.log" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "Xvfb did not give its display within 60 s:" >&2
  cat "$dir/$name.log" >&2
  return 1
}

# start_wm NAME [tray]: openbox (and trayer) on the display of DIR/NAME,
# waited for until the window manager and the notification area are there.
start_wm() {
  local name="$1" tray="${2:-}" display
  display="$(cat "$dir/$name")"
  DISPLAY="$display" setsid openbox --sm-disable </dev/null >"$dir/$name.openbox.log" 2>&1 &
  echo $! >"$dir/$name.openbox.pid"
  for _ in $(seq 600); do
    if DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      break
    fi
    sleep 0.1
  done
  if ! DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "openbox did not start on $display:" >&2
    cat "$dir/$name.openbox.log" >&2
    return 1
  fi
  [ "$tray" = tray ] || return 0
  DISPLAY="$display" setsid trayer --edge bottom --align right --widthtype pixel --width 80 \
    --height 24 --SetDockType true </dev/null >"$dir/$name.trayer.log" 2>&1 &
  echo $! >"$dir/$name.trayer.pid"
  # The notification area is there once the selection has an owner; trayer
  # takes it before it maps its panel.
  for _ in $(seq 600); do
    if DISPLAY="$display" xdotool search --class trayer >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  echo "trayer did not start on $display:" >&2
  cat "$dir/$name.trayer.log" >&2
  return 1
}

case "$action" in
  stop)
    stop_all
    ;;
  start)
    stop_all # what a run that was cut short left
    if ! command -v Xvfb >/dev/null 2>&1; then
      for server in display display_wm_tray display_wm; do echo none >"$dir/$server"; done
      echo "Xvfb is not installed (apt-get install xvfb): the window tests are skipped"
      exit 0
    fi
    start_server display 1920x1080
    if command -v openbox >/dev/null 2>&1 && command -v xprop >/dev/null 2>&1 &&
      command -v xdotool >/dev/null 2>&1 && command -v trayer >/dev/null 2>&1; then
      start_server display_wm_tray 1920x1080
      start_wm display_wm_tray tray
      start_server display_wm 1024x768
      start_wm display_wm
    else
      echo none >"$dir/display_wm_tray"
      echo none >"$dir/display_wm"
      echo "openbox, trayer, xdotool or xprop is missing (bash scripts/setup): the window-manager tests are skipped"
    fi
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
