#!/bin/sh
# Runs a program beside a keyring of its own: run inside dbus-run-session,
# it starts gnome-keyring-daemon (its secrets component) on that session
# bus with a new, unlocked login keyring in a temporary home, runs the
# program, and stops the daemon.
#   dbus-run-session -- with_keyring.sh PROGRAM [ARG ...]
set -eu
home="$(mktemp -d)"
trap 'kill "$daemon" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# --unlock reads the new keyring's password from standard input.
printf 'test keyring password' | gnome-keyring-daemon --foreground --unlock --components=secrets >"$home/daemon.log" 2>&1 &
daemon=$!
# The daemon owns its bus name once it is ready.
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  i=$((i + 1))
  if [ "$i" -gt 100 ]; then
    echo "gnome-keyring-daemon did not start:" >&2
    cat "$home/daemon.log" >&2
    exit 1
  fi
  sleep 0.1
done
"$@"
