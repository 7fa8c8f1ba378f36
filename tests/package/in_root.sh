#!/bin/sh
# Runs inside the throw-away root made by package_test.sh: installs the two
# packages, checks what they set up, purges them and compares the files
# before and after.   in_root.sh FOLDER_WITH_THE_DEBS
set -eu
dir=$1
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Their dependencies first, so that the comparison sees only what the packages bring.
deps="$(dpkg-deb -f "$dir/tessellink.deb" Depends), $(dpkg-deb -f "$dir/tessellink-accountd.deb" Depends)"
apt-get satisfy -y -q --no-install-recommends "$deps" >/dev/null

# Every file but those of the system's own bookkeeping: the logs, the apt and
# man-db caches, dpkg's status and the backups that adduser's tools leave.
snapshot() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
      -o -path /var/log -o -path /var/cache/apt -o -path /var/lib/apt -o -path /var/cache/man \
      -o -path /var/cache/debconf -o -path /var/cache/ldconfig \) -prune -o -print |
    grep -v -x -E '/var/lib/dpkg/(status|status-old|available|available-old|diversions-old|statoverride-old|lock|lock-frontend|triggers/.*)|/etc/(passwd|group|shadow|gshadow|subuid|subgid)-?' |
    sort
}
snapshot >/tmp/before.txt

dpkg -i "$dir/tessellink.deb" "$dir/tessellink-accountd.deb" >/tmp/install.log 2>&1 || {
  cat /tmp/install.log
  fail "dpkg -i"
}
version=$(dpkg-query -W -f '${Version}' tessellink)

# The command-line tool, its manual page and the desktop's tslink: handler.
if out=$(tessellink-cli --version 2>&1); then
  [ "$out" = "tessellink-cli $version" ] || fail "tessellink-cli --version prints '$out', not 'tessellink-cli $version'"
else
  fail "tessellink-cli --version exits with an error: $out"
fi
page=$(MANPAGER=cat MANWIDTH=80 man tessellink-cli 2>&1) || fail "man tessellink-cli: $page"
echo "$page" | grep -q 'tessellink-cli' || fail "man tessellink-cli shows no page"
handler=$(xdg-mime query default x-scheme-handler/tslink 2>&1) || true
[ "$handler" = tessellink.desktop ] || fail "xdg-mime names '$handler' for tslink: links"
handler=$(xdg-mime query default application/x-xbel 2>&1) || true
[ "$handler" = tessellink.desktop ] || fail "xdg-mime names '$handler' for .xbel files"

# The caches the maintainer scripts refresh know the program.
grep -q 'tessellink\.desktop' /usr/share/applications/mimeinfo.cache || fail "the desktop database lacks the entry"
grep -q tessellink /usr/share/icons/hicolor/icon-theme.cache || fail "the icon cache lacks the program's icon"

# The installed tool takes its supplied files from /usr/share/tessellink into
# the user's data folder and writes nothing beside itself, even as root.
ls -A /usr/bin >/tmp/bin-before.txt
mkdir -p /tmp/home
if out=$(HOME=/tmp/home XDG_DATA_HOME= tessellink-cli stats 2>&1); then
  [ -f /tmp/home/.local/share/tessellink/default.xbel ] || fail "no default.xbel in the user's data folder"
else
  fail "tessellink-cli stats: $out"
fi
ls -A /usr/bin | cmp -s - /tmp/bin-before.txt || fail "tessellink-cli wrote into /usr/bin"

# The account service: its user, state folder and key, readable by it alone.
user=tessellink-accountd
getent passwd "$user" >/dev/null || fail "no user $user"
[ "$(stat -c '%U %a' /var/lib/tessellink-accountd 2>&1)" = "$user 750" ] ||
  fail "/var/lib/tessellink-accountd: $(stat -c '%U %a' /var/lib/tessellink-accountd 2>&1)"
[ "$(stat -c '%U %a %s' /etc/tessellink-accountd/secret-key 2>&1)" = "$user 600 0" ] ||
  fail "secret key: $(stat -c '%U %a %s' /etc/tessellink-accountd/secret-key 2>&1)"
[ -f /etc/default/tessellink-accountd ] || fail "no /etc/default/tessellink-accountd"
if command -v deb-systemd-helper >/dev/null; then
  [ -L /etc/systemd/system/multi-user.target.wants/tessellink-accountd.service ] || fail "the unit is not enabled"
fi
# As the service runs it: under its user, on its key and database.
printf 'secret\n' >/etc/tessellink-accountd/secret-key
runuser -u "$user" -- /usr/sbin/tessellink-accountd --secret-key-file /etc/tessellink-accountd/secret-key \
  --database /var/lib/tessellink-accountd/accounts.sqlite --port 0 >/tmp/accountd.out 2>&1 &
pid=$!
for _ in $(seq 50); do grep -q '^listening on' /tmp/accountd.out && break; sleep 0.1; done
grep -q '^listening on 127.0.0.1:' /tmp/accountd.out || fail "the service did not start: $(cat /tmp/accountd.out)"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -f /var/lib/tessellink-accountd/accounts.sqlite ] || fail "the service made no database"
# Another user may not read the key.
if runuser -u nobody -- cat /etc/tessellink-accountd/secret-key >/dev/null 2>&1; then fail "nobody can read the key"; fi

dpkg --purge tessellink tessellink-accountd >/tmp/purge.log 2>&1 || {
  cat /tmp/purge.log
  fail "dpkg --purge"
}
snapshot >/tmp/after.txt
if ! diff -u /tmp/before.txt /tmp/after.txt >/tmp/diff.txt; then
  fail "files differ after the purge:"
  grep '^[-+]/' /tmp/diff.txt
fi
# Debian's practice: the system user stays (see the postrm).
getent passwd "$user" >/dev/null || fail "the purge removed the user"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed in the clean root"
  exit 1
fi
echo "clean root: installed, checked and purged without leftovers"
