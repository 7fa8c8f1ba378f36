#!/usr/bin/env bash
# Checks the desktop entry and the shared-mime-info package the packages
# install: desktop-file-validate and xmllint accept them, the MIME database
# built from the package knows *.xbel, and a desktop whose only application is
# this entry answers xdg-mime with it for tslink: links and .xbel files.
# Each check is also run on broken copies, which it must refuse.
#   desktop_files_check.sh DESKTOP_ENTRY MIME_XML SCHEMA
set -euo pipefail
entry=$1 mime=$2 schema=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check_entry() {  # FILE
  local file=$1 report
  report=$(desktop-file-validate "$file" 2>&1) || { echo "$report"; return 1; }
  # Hints too: a clean entry has none.
  [ -z "$report" ] || { echo "$report"; return 1; }
  local types exec
  types=$(sed -n 's/^MimeType=//p' "$file")
  exec=$(sed -n 's/^Exec=//p' "$file")
  [[ ";$types" == *";application/x-xbel;"* ]] || { echo "$file: no application/x-xbel in MimeType"; return 1; }
  [[ ";$types" == *";x-scheme-handler/tslink;"* ]] || { echo "$file: no tslink: handler in MimeType"; return 1; }
  # %f would hand over file names only, never a tslink: link.
  [[ " $exec " == *" %u "* || " $exec " == *" %U "* ]] || { echo "$file: Exec takes no links: $exec"; return 1; }
  grep -qx 'Icon=tessellink' "$file" || { echo "$file: Icon is not the program's icon"; return 1; }
  # The desktop's answer for a data folder whose only application is this one.
  local data=$work/desktop-data
  rm -rf "$data"
  mkdir -p "$data/applications" "$work/empty"
  cp "$file" "$data/applications/tessellink.desktop"
  update-desktop-database -q "$data/applications"
  local handler
  handler=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    -u MATE_DESKTOP_SESSION_ID -u DISPLAY -u WAYLAND_DISPLAY \
    XDG_DATA_DIRS="$data" XDG_DATA_HOME="$work/empty" XDG_CONFIG_HOME="$work/empty" XDG_CONFIG_DIRS="$work/empty" \
    xdg-mime query default x-scheme-handler/tslink)
  [ "$handler" = tessellink.desktop ] || { echo "$file: tslink: opens with '$handler'"; return 1; }
}

check_mime() {  # FILE
  local file=$1
  local report
  report=$(xmllint --noout --relaxng "$schema" "$file" 2>&1) || { echo "$report"; return 1; }
  local db=$work/mime
  rm -rf "$db"
  mkdir -p "$db/packages"
  cp "$file" "$db/packages/tessellink.xml"
  report=$(update-mime-database "$db" 2>&1) || { echo "$report"; return 1; }
  grep -q '^[0-9]*:application/x-xbel:\*\.xbel$' "$db/globs2" || { echo "$file: *.xbel is not application/x-xbel"; return 1; }
  [ -f "$db/application/x-xbel.xml" ] || { echo "$file: no application/x-xbel in the database"; return 1; }
}

failures=0
if ! check_entry "$entry"; then echo "FAIL: $entry"; failures=$((failures + 1)); fi
if ! check_mime "$mime"; then echo "FAIL: $mime"; failures=$((failures + 1)); fi

# Broken copies: "sed expression|what it breaks".
entry_faults=(
  's/^Type=.*/Type=Program/|an unknown Type'
  '/^MimeType=/s/x-scheme-handler\/tslink;//|no tslink: handler'
  's/ %u$/ %f/|an Exec line that takes file names only'
  '/^Name=/d|no Name'
  's/^Categories=.*/Categories=Bookmarks;/|an unregistered category'
)
mime_faults=(
  's/<glob pattern="\*\.xbel"\/>//|no glob'
  's/mime-info xmlns="[^"]*"/mime-info/|no namespace'
  's/type="application\/x-xbel"/type="x-xbel"/|a type without a slash'
  's/<\/mime-type>//|mismatched tags'
)
run_faults() {  # CHECK SOURCE FAULT...
  local check=$1 source=$2
  shift 2
  local fault broken
  mkdir -p "$work/broken"
  broken=$work/broken/$(basename "$source")  # the validator insists on the extension
  for fault in "$@"; do
    sed -e "${fault%%|*}" "$source" >"$broken"
    if cmp -s "$source" "$broken"; then
      echo "FAIL: the fault '${fault#*|}' changes nothing in $source"
      failures=$((failures + 1))
    elif $check "$broken" >"$work/report" 2>&1; then
      echo "FAIL: $check accepts ${fault#*|}"
      failures=$((failures + 1))
    elif [ -n "${VERBOSE:-}" ]; then
      echo "refused, ${fault#*|}: $(head -c 300 "$work/report")"
    fi
  done
}
run_faults check_entry "$entry" "${entry_faults[@]}"
run_faults check_mime "$mime" "${mime_faults[@]}"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "desktop entry and MIME package: all checks passed"
