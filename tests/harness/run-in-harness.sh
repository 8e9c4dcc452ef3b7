#!/usr/bin/env bash
# Runs a command inside private desktops, each with Xvfb on a free display, openbox (for EWMH),
# xcompmgr without shadows or fading, a session D-Bus, and PulseAudio with two null sinks:
# "speaker" (the default sink, whose monitor is system sound) and "mic", whose monitor feeds
# "microphone", the default source (a plain source, as a real microphone is: a monitor is never
# taken for one).
# Every process is stopped by its id when the command ends, also on failure or interruption.
# With --tray, trayer hosts a system tray (the X11 tray protocol) for tray icons.
# Usage: run-in-harness.sh [--no-sound] [--no-wm] [--tray] [--one-desktop] -- command [args...]
set -uo pipefail

want_sound=1
want_wm=1
want_tray=0
one_desktop=0
while [ $# -gt 0 ]; do
  case "$1" in
    --no-sound) want_sound=0; shift ;;
    --no-wm) want_wm=0; shift ;;
    --tray) want_tray=1; shift ;;
    --one-desktop) one_desktop=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--no-sound] [--no-wm] [--tray] [--one-desktop] -- command [args...]" >&2; exit 2; }

state=$(mktemp -d "${TMPDIR:-/tmp}/vidorra-harness.XXXXXX")
chmod 700 "$state"
pids=()

stop_all() {
  local i
  for (( i=${#pids[@]}-1; i>=0; i-- )); do
    kill "${pids[$i]}" 2>/dev/null
  done
  for (( i=${#pids[@]}-1; i>=0; i-- )); do
    for _ in $(seq 1 20); do kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.1; done
    kill -9 "${pids[$i]}" 2>/dev/null
  done
  rm -rf "$state"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

log() { echo "harness: $*" >&2; }

# Every desktop is a set of its own: X server, window manager and compositor, D-Bus and sound
# server. The test suite's display and sound tests take one desktop each (ctest's resource groups,
# see desktops.json beside this script), so as many of them run at once as there are desktops.
# The first desktop is the one the command itself sees. There are as many as desktops.json lists,
# or only that one with --one-desktop (the program alone, no test suite).
desktops=$(grep -c '"id"' "$(dirname "$0")/desktops.json")
if [ "$one_desktop" = 1 ]; then desktops=1; fi

start_desktop() {
  local index=$1 dir="$state/desktop-$1" number display
  mkdir -p "$dir"
  # Xvfb picks a free display itself and writes its number to a pipe: choosing one here by
  # looking for lock files races with harnesses started at the same moment. It never resets: an X
  # server resets whenever its last client leaves and then closes every connection, also one that
  # a window manager or a test's program was just opening while a tool here looked and left.
  mkfifo "$dir/displayfd"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp +extension RANDR +extension Composite \
    +extension MIT-SHM -ac -noreset 3>"$dir/displayfd" >"$dir/xvfb.log" 2>&1 &
  pids+=($!)
  display=""
  if read -r -t 30 number <"$dir/displayfd"; then display=":$number"; fi
  [ -n "$display" ] || { log "Xvfb did not start"; cat "$dir/xvfb.log" >&2; exit 1; }
  export DISPLAY="$display"
  for _ in $(seq 1 300); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 || { log "Xvfb did not start"; cat "$dir/xvfb.log" >&2; exit 1; }

  dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" >"$dir/dbus.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"

  if [ "$want_wm" = 1 ]; then
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    pids+=($!)
    xcompmgr -n >"$dir/xcompmgr.log" 2>&1 &
    pids+=($!)
    # The window manager is up once it has claimed the EWMH check window.
    for _ in $(seq 1 300); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
  fi

  if [ "$want_tray" = 1 ]; then
    trayer --edge top --align right --widthtype request --height 24 --transparent false \
      >"$dir/trayer.log" 2>&1 &
    pids+=($!)
    # The tray is up once it has mapped its panel window.
    for _ in $(seq 1 300); do
      xwininfo -root -tree 2>/dev/null | grep -q '"panel"' && break
      sleep 0.1
    done
  fi

  if [ "$want_sound" = 1 ]; then
    mkdir -p "$dir/pulse"
    cat >"$dir/pulse/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native
load-module module-null-sink sink_name=speaker sink_properties=device.description=Speaker
load-module module-null-sink sink_name=mic sink_properties=device.description=Microphone
set-default-sink speaker
load-module module-remap-source source_name=microphone master=mic.monitor source_properties=device.description=Microphone
set-default-source microphone
PA
    PULSE_RUNTIME_PATH="$dir/pulse" PULSE_STATE_PATH="$dir/pulse" HOME="$dir" \
      pulseaudio -n -F "$dir/pulse/default.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
      --use-pid-file=no --system=false >"$dir/pulse.log" 2>&1 &
    pids+=($!)
    export PULSE_SERVER="unix:$dir/pulse/native"
    for _ in $(seq 1 100); do
      pactl info >/dev/null 2>&1 && break
      sleep 0.1
    done
    pactl info >/dev/null 2>&1 || { log "PulseAudio did not start"; cat "$dir/pulse.log" >&2; }
  fi
  {
    echo "DISPLAY=$DISPLAY"
    echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
    if [ "$want_sound" = 1 ]; then echo "PULSE_SERVER=$PULSE_SERVER"; fi
  } >"$state/desktop-$index.env"
}

for (( i=desktops-1; i>=0; i-- )); do
  start_desktop "$i" || exit 1
done
export VIDORRA_HARNESS_STATE="$state"
export VIDORRA_HARNESS=1
"$@"
exit $?
