#!/usr/bin/env bash
# One Xvfb (1920x1080x24) for a test run, for the window tests:
#   xvfb_fixture.sh start DIR   starts it at a display number the server
#                               picks itself (-displayfd: no race for a free
#                               one) and writes the number to DIR/display;
#                               "none" there when Xvfb is not installed, and
#                               the window tests skip themselves
#   xvfb_fixture.sh stop DIR    ends the server that start began (by its pid)
# The server's output goes to DIR/xvfb.log.
set -euo pipefail
action="${1:-}"
dir="${2:-}"
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"

stop_server() {
  if [ -f "$dir/pid" ]; then
    local pid
    pid="$(cat "$dir/pid")"
    # Only the server this fixture started: a recycled pid is left alone.
    if [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "Xvfb" ]; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/pid"
  fi
  rm -f "$dir/display" "$dir/displayfd"
}

case "$action" in
  stop)
    stop_server
    ;;
  start)
    stop_server # a server left by a run that was cut short
    if ! command -v Xvfb >/dev/null 2>&1; then
      echo none >"$dir/display"
      echo "Xvfb is not installed (apt-get install xvfb): the window tests are skipped"
      exit 0
    fi
    : >"$dir/displayfd"
    # Its own session, so that the test run's signals reach it only through stop.
    setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
      3>"$dir/displayfd" </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/pid"
    # The server writes its display number once it accepts clients.
    for _ in $(seq 600); do
      if grep -q '^[0-9][0-9]*$' "$dir/displayfd" 2>/dev/null; then
        number="$(head -n 1 "$dir/displayfd")"
        echo ":$number" >"$dir/display"
        echo "Xvfb at :$number (pid $(cat "$dir/pid"))"
        exit 0
      fi
      if ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        echo "Xvfb ended at its start:" >&2
        cat "$dir/xvfb.log" >&2
        rm -f "$dir/pid"
        exit 1
      fi
      sleep 0.1
    done
    echo "Xvfb did not give its display within 60 s:" >&2
    cat "$dir/xvfb.log" >&2
    stop_server
    exit 1
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
