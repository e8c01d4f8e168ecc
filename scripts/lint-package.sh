#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package `make package` built with lintian, Debian's own package checker: any
# error or warning fails, so the ones mended stay mended. Information tags are printed, not
# counted (see the README's "Installing" section for those that remain).
# Usage: scripts/lint-package.sh [BUILD_FOLDER]   (default: build)
set -euo pipefail
build=${1:-build}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
debs=("$build"/kestrovane_"$version"_*.deb)
if [ ! -f "${debs[0]}" ]; then
  echo "no package kestrovane_${version}_*.deb in $build: run make package first" >&2
  exit 1
fi
if ! command -v lintian >/dev/null; then
  echo "lintian is missing (Debian package lintian)" >&2
  exit 1
fi
# lintian warns when it runs as root, as CI and the set-up do; that line is no finding.
lintian --display-info --fail-on error,warning "${debs[@]}" 2> >(grep -v '^running with root privileges' >&2)
echo "lintian: no error and no warning in ${debs[*]}"
