#!/usr/bin/env bash
# Installs the package into a fresh Debian 12 root and checks it as a user's machine would see it:
# every library found, the first screen drawn offscreen within 10 s, a valid launcher entry and
# AppStream data, nothing left behind by `apt remove`, and no lintian error. Needs root (chroot),
# debootstrap and the Debian package registry. Usage: tools/package/check_deb.sh [path/to/vexora-desktop_*.deb]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

deb=${1:-$(ls -t build/package/vexora-desktop_*.deb 2>/dev/null | head -1)}
[ -f "$deb" ] || { echo "No package; run ./dev package first" >&2; exit 2; }
deb=$(realpath "$deb")

# The same registry the machine's own apt uses.
mirror=$( (grep -hoE '^(URIs: |deb )\S+' /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null || true) \
  | head -1 | awk '{print $2}')
mirror=${mirror:-http://deb.debian.org/debian}

cache=.cache/debian-12-root.tar.gz
root=$(mktemp -d /tmp/vexora-deb-check.XXXXXX)
cleanup() {
  umount "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT

failed=0
check() { # description, then the command
  local what=$1; shift
  if "$@"; then echo "ok    $what"; else echo "FAIL  $what"; failed=1; fi
}

if [ ! -f "$cache" ]; then
  echo "Making a minimal Debian 12 root (once; kept in $cache)"
  mkdir -p .cache
  debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
  tar -C "$root" -czf "$cache" .
else
  tar -C "$root" -xzf "$cache"
fi
security=${mirror%/debian}/debian-security
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
SOURCES
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

cp "$deb" "$root/tmp/"
package="/tmp/$(basename "$deb")"
in_root apt-get update -qq 2>/dev/null
install_package() { in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$package" >/dev/null 2>&1; }
check "apt installs the package with its dependencies" install_package
in_root dpkg -L vexora-desktop >"$root/tmp/files"

missing=$(in_root ldd /usr/bin/vexora-desktop | grep 'not found' || true)
check "ldd finds every library" test -z "$missing"
[ -z "$missing" ] || echo "$missing"

# The first screen is up when the scene graph has rendered a frame; the QR request meanwhile
# fails harmlessly (no pairing API in the root).
in_root env QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true \
  timeout 10 /usr/bin/vexora-desktop >"$root/tmp/run.log" 2>&1 || true
check "the first screen is drawn offscreen within 10 s" grep -q 'Frame rendered' "$root/tmp/run.log"
check "no QML module or plugin is missing" bash -c "! grep -Ei 'not installed|could not load|failed to load' '$root/tmp/run.log'"

check "desktop-file-validate accepts the launcher entry" \
  desktop-file-validate "$root/usr/share/applications/vexora-desktop.desktop"
check "the launcher entry matches the desktop file name" \
  grep -q '^Icon=vexora-desktop$' "$root/usr/share/applications/vexora-desktop.desktop"
metainfo="$root/usr/share/metainfo/vexora-desktop.metainfo.xml"
check "appstreamcli validate finds no error or warning in the AppStream data" \
  appstreamcli validate --no-net "$metainfo"
check "the AppStream data launches the package's desktop entry" \
  grep -q '<launchable type="desktop-id">vexora-desktop.desktop</launchable>' "$metainfo"

in_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vexora-desktop >/dev/null 2>&1
left=""
while IFS= read -r file; do
  if [ -e "$root$file" ] && [ ! -d "$root$file" ]; then
    left+="$file "
  fi
done <"$root/tmp/files"
check "apt remove leaves no file of the package" test -z "$left"
[ -z "$left" ] || echo "left behind: $left"

lintian_log=$(mktemp)
lintian --fail-on error "$deb" >"$lintian_log" 2>&1 && lintian_ok=0 || lintian_ok=$?
check "lintian reports no error" test "$lintian_ok" -eq 0
cat "$lintian_log"
rm -f "$lintian_log"

echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
dpkg-deb -f "$deb" Depends
exit $failed
