#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's icon (data/icons/org.kestrovane.Kestrovane.svg) to the PNG sizes of the
# hicolor theme. The PNGs are kept in the repository, so neither the build nor the package needs a
# renderer; run this after changing the drawing (needs librsvg2-bin).
set -euo pipefail
icons=$(dirname "$0")/../data/icons
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$icons/hicolor/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$icons/org.kestrovane.Kestrovane.svg" \
    -o "$icons/hicolor/${size}x${size}/org.kestrovane.Kestrovane.png"
done
