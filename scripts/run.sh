#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the built program; puts the sample club rules beside it the first time.
set -euo pipefail
build=${1:-build}
[ -f "$build/kestrovane.txt" ] || cp "$(dirname "$0")/sample-rules.txt" "$build/kestrovane.txt"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. To run under a virtual display:"
  echo "  apt-get install -y xvfb && xvfb-run -s '-screen 0 1600x1200x24' $build/kestrovane"
  exit 0
fi
exec "$build/kestrovane" "${@:2}"
