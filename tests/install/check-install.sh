#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under /usr and checks the tree: exactly the expected
# files, a valid menu entry and AppStream description, icons of the sizes their folders name, a
# manual page that lists every option of --help, and no club rules installed anywhere the lookup
# reads. Usage: check-install.sh BUILD_FOLDER. Exit 77 (skipped) only when a validator is missing.
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr
id=org.kestrovane.Kestrovane
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected=(bin/kestrovane bin/kestrovane-cli
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/kestrovane-cli.1.gz
  share/doc/kestrovane/README.md share/doc/kestrovane/sample-rules.txt)
for size in 16 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$usr" && find . -type f -printf '%P\n' | sort) ||
  fail "the installed files differ from the expected list (< expected, > installed)"
[ "$(cd "$root" && ls)" = usr ] || fail "something installed outside /usr: $(cd "$root" && ls)"
for program in kestrovane kestrovane-cli; do
  [ -x "$usr/bin/$program" ] || fail "$program is not executable"
done

desktop=$usr/share/applications/$id.desktop
for line in 'Exec=kestrovane %f' "Icon=$id" 'MimeType=image/jpeg;image/bmp;' 'Categories=Graphics;Photography;'; do
  grep -qxF "$line" "$desktop" || fail "the desktop file lacks \"$line\""
done
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch the desktop file"
grep -qF '<screenshot' "$usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo has no screenshot"
grep -qF '<release version="' "$usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo has no release"

for png in "$usr"/share/icons/hicolor/*/apps/$id.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  actual=$(od -An -tu1 -j16 -N8 "$png" | awk '{printf "%dx%d", $3*256+$4, $7*256+$8}')
  [ "$actual" = "$size" ] || fail "$png is $actual"
done

# Every option of --help has its entry in the manual page ("\-" is roff's minus).
man=$(gzip -dc "$usr/share/man/man1/kestrovane-cli.1.gz")
for option in $("$usr/bin/kestrovane-cli" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" <<<"$man" || fail "the manual page lacks $option"
done

# The installed program finds a club's rules where the lookup reads, and none is installed.
home=$root/home
mkdir -p "$home"
if out=$(HOME=$home XDG_CONFIG_HOME= XDG_CONFIG_DIRS="$root/etc/xdg" "$usr/bin/kestrovane-cli" --print-rules-path 2>&1); then
  fail "a rules file was found in a fresh install: $out"
fi
mkdir -p "$root/etc/xdg/kestrovane"
cp "$usr/share/doc/kestrovane/sample-rules.txt" "$root/etc/xdg/kestrovane/rules.txt"
out=$(HOME=$home XDG_CONFIG_HOME= XDG_CONFIG_DIRS="$root/etc/xdg" "$usr/bin/kestrovane-cli" --print-rules-path)
[ "$out" = "$root/etc/xdg/kestrovane/rules.txt" ] || fail "--print-rules-path gave \"$out\""

skipped=0
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
  echo "SKIPPED: desktop-file-validate is missing (Debian package desktop-file-utils)"; skipped=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
else
  echo "SKIPPED: appstreamcli is missing (Debian package appstream)"; skipped=1
fi
((failures == 0)) || exit 1
((skipped == 0)) || exit 77
echo "installed tree checked: ${#expected[@]} files"
