#!/usr/bin/env bash
# Runs a command on a virtual X display (Xvfb), for the editor tests and the
# screenshot tool. A bare X server has no window manager, and JUCE 7 refuses to
# open windows until the window-manager atoms exist: they are interned here with
# xprop, on a server that keeps them (-noreset) for the whole command.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 2048x1536x24 -noreset" bash -c '
for atom in WM_PROTOCOLS WM_DELETE_WINDOW WM_TAKE_FOCUS WM_STATE WM_CHANGE_STATE _NET_WM_STATE; do
  xprop -root -f "$atom" 8s -set "$atom" "$atom"
  xprop -root -remove "$atom"
done
exec "$@"' with-display "$@"
