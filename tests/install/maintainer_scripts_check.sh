#!/usr/bin/env bash
# The desktop package's postinst and postrm refresh the desktop, MIME and icon
# caches with whichever tools are installed, and never fail a package
# operation over a cache: run with no tools, with tools that work and with
# tools that fail, for each action dpkg passes them.
#   maintainer_scripts_check.sh PACKAGING_FOLDER
set -euo pipefail
folder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

for script in "$folder"/tessellink/* "$folder"/accountd/postinst "$folder"/accountd/prerm "$folder"/accountd/postrm; do
  sh -n "$script" || { echo "FAIL: $script does not parse"; failures=$((failures + 1)); }
done

# Fake tools that log their arguments and exit with the given status.
make_tools() {  # FOLDER STATUS
  mkdir -p "$1"
  for tool in update-desktop-database update-mime-database gtk-update-icon-cache; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit %s\n' "$tool" "$work" "$2" >"$1/$tool"
    chmod 755 "$1/$tool"
  done
}
make_tools "$work/working" 0
make_tools "$work/failing" 1
mkdir -p "$work/none"

expected="update-desktop-database -q /usr/share/applications
update-mime-database /usr/share/mime"
# The icon cache only where the theme's index is, as on a desktop.
if [ -e /usr/share/icons/hicolor/index.theme ]; then
  expected="$expected
gtk-update-icon-cache -q -f /usr/share/icons/hicolor"
fi

# "script action|tools|expected calls (or none)"
cases=(
  "postinst configure|working|all"
  "postinst configure|failing|all"
  "postinst configure|none|none"
  "postrm remove|working|all"
  "postrm purge|failing|all"
  "postrm purge|none|none"
  "postrm upgrade|working|all"
)
for case in "${cases[@]}"; do
  IFS='|' read -r call tools calls <<<"$case"
  read -r script action <<<"$call"
  rm -f "$work/calls"
  touch "$work/calls"
  # Only the fake tools and the shell's own commands: no real cache is touched.
  if ! PATH="$work/$tools" /bin/sh "$folder/tessellink/$script" "$action" >"$work/out" 2>&1; then
    echo "FAIL: $script $action with $tools tools exits with an error: $(cat "$work/out")"
    failures=$((failures + 1))
    continue
  fi
  want=""
  if [ "$calls" = all ]; then want=$expected; fi
  if [ "$(cat "$work/calls")" != "$want" ]; then
    echo "FAIL: $script $action with $tools tools ran:"
    cat "$work/calls"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "maintainer scripts: all checks passed"
