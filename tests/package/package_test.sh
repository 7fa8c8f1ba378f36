#!/usr/bin/env bash
# Checks the built Debian packages: lintian finds no errors in them, and in a
# throw-away Debian root (mmdebstrap, from this machine's apt sources) they
# install, work (tessellink-cli --version, man tessellink-cli, the tslink:
# handler, the account service's user, folders, key and unit) and purge
# without leaving a file behind.
#   package_test.sh [--make] [PACKAGE_DIR]   default: build/packages or $TESSELLINK_PACKAGE_DIR
# --make runs scripts/package first (which reads the same variables).
# The downloaded .deb files are kept in $TESSELLINK_CHROOT_CACHE (default
# build/chroot-cache) so that a second run needs no download.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ "${1:-}" = --make ]; then
  shift
  "$root/scripts/package"
fi
packages=${1:-${TESSELLINK_PACKAGE_DIR:-$root/build/packages}}
cache=${TESSELLINK_CHROOT_CACHE:-$root/build/chroot-cache}

shopt -s nullglob
gui=("$packages"/tessellink_*.deb)
service=("$packages"/tessellink-accountd_*.deb)
shopt -u nullglob
if [ ${#gui[@]} -ne 1 ] || [ ${#service[@]} -ne 1 ]; then
  echo "package_test: expected one tessellink and one tessellink-accountd package in $packages (run scripts/package)" >&2
  exit 1
fi

echo "== lintian"
# Errors fail the test; warnings are shown for the reader.
lintian --fail-on error --allow-root --tag-display-limit 0 "${gui[0]}" "${service[0]}"

echo "== install, use and purge in a clean root"
# The suite and mirrors of this machine's own apt sources.
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  if [ -s "$f" ] && grep -q '^[^#]' "$f"; then sources+=("$f"); fi
done

mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "${gui[0]}" "$work/tessellink.deb"
cp "${service[0]}" "$work/tessellink-accountd.deb"
cp "$here/in_root.sh" "$work/in_root.sh"

# What a desktop system brings along that the check needs: man, xdg-mime, the
# icon theme and the cache tools that the maintainer scripts call. A throw-away root needs
# no fsync from dpkg.
mmdebstrap --quiet --variant=minbase --mode=root \
  --include=man-db,xdg-utils,desktop-file-utils,shared-mime-info,hicolor-icon-theme,gtk-update-icon-cache,init-system-helpers \
  --skip=essential/unlink \
  --dpkgopt=force-unsafe-io --aptopt='Acquire::Languages "none"' \
  --setup-hook="mkdir -p \"\$1/var/cache/apt/archives/\"" \
  --setup-hook="sync-in '$cache' /var/cache/apt/archives/" \
  --customize-hook="mkdir -p \"\$1/tmp/check\"" \
  --customize-hook="sync-in '$work' /tmp/check" \
  --customize-hook='chroot "$1" sh /tmp/check/in_root.sh /tmp/check || touch "$1/tmp/check/failed"' \
  --customize-hook="sync-out /var/cache/apt/archives '$cache'" \
  --customize-hook='test ! -e "$1/tmp/check/failed"' \
  "$suite" /dev/null "${sources[@]}"
echo "package_test: all checks passed"
