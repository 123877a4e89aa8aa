#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it as a user's
# machine and a distribution would see it: its file list and control
# fields, lintian, the hardening of the program and its module, the desktop
# entry and AppStream metadata through their validators, the icon through
# GTK's icon theme, the same bytes from a second build of the program in
# another folder, and the packaged program, unpacked, driven end to end
# against the demo site.
#
#   tests/package/package_test.sh BUILD_DIR VERSION E2E_SCRIPT DEMO_SITE
#
# The package is built into a scratch folder of its own, so a `make package`
# in the same build tree is neither overwritten nor reused.
set -euo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 BUILD_DIR VERSION E2E_SCRIPT DEMO_SITE" >&2
  exit 2
fi
build=$1 version=$2 e2e=$3 site=$4
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
app_id=example.quorvane.Quorvane

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# 1. The package.
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAILED: cpack" >&2
  exit 1
fi
debs=("$scratch"/out/quorvane_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  ls -l "$scratch/out" >&2
  echo "FAILED: expected one quorvane_*.deb" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# 2. Its files: exactly these, all under /usr, the program stripped. The
# browser box's module lies in the library folder the build was set up with.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
module=./usr/$libdir/quorvane/quorvane-webview.so
expected_files="./usr/bin/quorvane
./usr/share/applications/$app_id.desktop
./usr/share/doc/quorvane/changelog.gz
./usr/share/doc/quorvane/copyright
./usr/share/man/man1/quorvane.1.gz
./usr/share/man/zh_CN/man1/quorvane.1.gz
./usr/share/icons/hicolor/scalable/apps/$app_id.svg
./usr/share/metainfo/$app_id.metainfo.xml
$module"
expected_files=$(echo "$expected_files" | sort)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
if [ "$files" != "$expected_files" ]; then
  fail "the package's files differ from the expected list:"
  diff <(echo "$expected_files") <(echo "$files") >&2 || true
fi

# 3. Its control fields. Depends comes from the libraries the program links
# plus the programs, fonts and loaders it needs by name; no development
# package may creep in.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
description=$(field Description)
[ "$(echo "$description" | wc -l)" -ge 3 ] || fail "the Description has no long text: '$description'"
depends=$(field Depends)
echo "Depends: $depends"
for needed in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4 libpcre2-16-0 libicu xdg-utils fonts-wqy-microhei librsvg2-common \
              bubblewrap xdg-dbus-proxy; do
  case ", $depends" in
    *", $needed"*|*"| $needed"*) ;;
    *) fail "Depends lacks $needed" ;;
  esac
done
if echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | grep -- '-dev$' >&2; then
  fail "Depends names a development package"
fi
dpkg-deb -I "$deb" >/dev/null || fail "dpkg-deb -I cannot read the package"

# 4. Unpacked: the program, its entry and metadata as installed.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/quorvane
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
for elf in "$program" "$root/$module"; do
  case "$(file -b "$elf")" in
    *ELF*", stripped"*) ;;
    *) fail "$elf is not a stripped ELF file: $(file -b "$elf")" ;;
  esac
  sections=$(readelf -SW "$elf" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p')
  for unneeded in .comment .note; do
    if echo "$sections" | grep -qx -- "$unneeded"; then
      fail "$elf keeps its $unneeded section"
    fi
  done
done
changelog_version=$(zcat "$root/usr/share/doc/quorvane/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's latest entry is $changelog_version, the package's version $version"

# lintian, as a distribution would run it: no error and no warning. The
# package carries no overrides (its file list above says so).
lintian_status=0
report=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1) || lintian_status=$?
report=$(echo "$report" | grep -v '^running with root privileges' || true)
echo "lintian: ${report:-no tags}"
[ "$lintian_status" -eq 0 ] || fail "lintian reports an error or a warning"

# The hardening of the shipped program and module, as hardening-check reads
# their machine code. It cannot confirm stack-clash and control-flow
# protection for any program here (the C runtime objects linked into every
# program carry no mark of them, on Debian 12 and 13 alike), so those two
# are read from the flags the program's and the module's sources were
# compiled with.
for elf in "$program" "$root/$module"; do
  hardening=$(hardening-check "$elf" || true)
  echo "$hardening"
  if echo "$hardening" |
     grep -E '^ (Position Independent Executable|Stack protected|Fortify Source functions|Read-only relocations|Immediate binding): no' |
     grep -v '(ignored)' >&2; then
    fail "hardening-check finds the hardening above missing in $elf"
  fi
done
/usr/bin/python3 - "$build/compile_commands.json" "$source/src/" "$(uname -m)" <<'PY' ||
import json
import sys

commands, sources, machine = sys.argv[1:]
wanted = ["-fstack-clash-protection"]
if machine in ("x86_64", "i686"):
    wanted.append("-fcf-protection")
bad = []
for entry in json.load(open(commands)):
    if not entry["file"].startswith(sources):
        continue
    flags = entry.get("command", " ".join(entry.get("arguments", []))).split()
    missing = [w for w in wanted if w not in flags and w + "=full" not in flags]
    if missing:
        bad.append(f"{entry['file']}: without {' '.join(missing)}")
if bad:
    sys.exit("\n".join(bad))
PY
  fail "sources of the program are compiled without stack-clash or control-flow protection"
# The web engine is the module's alone: the program starts without it.
if readelf -d "$program" | grep -q 'NEEDED.*webkit'; then
  fail "the packaged program links the web engine"
fi

# desktop-file-validate prints nothing for a clean entry.
if ! report=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$report" ]; then
  fail "desktop-file-validate reports:"
  echo "$report" >&2
fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Icon)" = "$app_id" ] || fail "the entry's Icon is '$(entry Icon)'"
[ "$(entry StartupWMClass)" = "$app_id" ] || fail "the entry's StartupWMClass is '$(entry StartupWMClass)'"
[ -x "$root/usr/bin/$(entry Exec)" ] || fail "the entry's Exec '$(entry Exec)' is not the packaged program"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "the entry has no Name[zh_CN]"
grep -q '^Comment\[zh_CN\]=' "$desktop" || fail "the entry has no Comment[zh_CN]"

# appstreamcli marks errors E:, warnings W:, infos I: and pedantic notes
# P:. Only the application id may draw notes, for the word "example" and
# for its capital letter: the window, its menu entry and its icon are all
# named by it. AppStream before 1.0 (Debian 12's) does not know the
# <developer> element yet and says so.
allowed='^[IP]: [^ ]+: cid-(maybe-not-rdns|contains-uppercase-letter) '
case "$(appstreamcli --version)" in
  *"version: 0."*) allowed="$allowed|^I: [^ ]+: unknown-tag developer\$" ;;
esac
report=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) || true
echo "appstreamcli validate --pedantic: $report"
if echo "$report" | grep -E '^[EWIP]:' | grep -vE "$allowed" >&2; then
  fail "appstreamcli validate --pedantic reports the above"
fi
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"" "$metainfo" ||
  fail "the metadata has no release $version with a date"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $app_id.desktop"

# The icon theme finds the packaged icon by the application id and draws it
# at the sizes menus and title bars ask for, through the SVG pixbuf loader.
/usr/bin/python3 - "$root/usr/share/icons" "$app_id" <<'PY' || fail "the icon theme cannot draw the packaged icon"
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk

icons, app_id = sys.argv[1], sys.argv[2]
theme = Gtk.IconTheme.new()
theme.set_search_path([icons, "/usr/share/icons"])
bad = []
for size in (16, 24, 32, 48, 64, 128, 256):
    info = theme.lookup_icon(app_id, size, 0)
    if info is None or not info.get_filename().startswith(icons + "/"):
        bad.append(f"{size} px: the theme does not find the packaged icon")
        continue
    pixbuf = info.load_icon()
    if (pixbuf.get_width(), pixbuf.get_height()) != (size, size):
        bad.append(f"{size} px: drawn at {pixbuf.get_width()}x{pixbuf.get_height()}")
if bad:
    sys.exit("\n".join(bad))
PY

# 5. Reproducible. Every entry carries one time: the last commit's, in a
# git checkout.
times=$(dpkg-deb --fsys-tarfile "$deb" | /usr/bin/python3 -c '
import sys, tarfile
print(" ".join(sorted({str(m.mtime) for m in tarfile.open(fileobj=sys.stdin.buffer, mode="r|")})))')
if commit_time=$(git -C "$source" log -1 --format=%ct 2>/dev/null); then
  [ "$times" = "$commit_time" ] || fail "the package's entries date from $times, the last commit from $commit_time"
else
  [ "$(echo "$times" | wc -w)" -eq 1 ] || fail "the package's entries carry several times: $times"
fi
# The same bytes again from a second build of this tree: another folder,
# another time, the program and its module compiled afresh, packed at the
# first package's time.
tree=$scratch/tree
mkdir -p "$tree"
for part in CMakeLists.txt cmake src data; do
  cp -R "$source/$part" "$tree/"
done
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if cmake -S "$tree" -B "$tree/out" -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_INSTALL_LIBDIR:PATH="$libdir" \
      -DBUILD_TESTING=OFF >"$scratch/second.log" 2>&1 &&
   cmake --build "$tree/out" -j "$(nproc)" --target quorvane >>"$scratch/second.log" 2>&1 &&
   SOURCE_DATE_EPOCH=${times%% *} cpack --config "$tree/out/CPackConfig.cmake" -B "$scratch/second" \
     >>"$scratch/second.log" 2>&1; then
  second=$scratch/second/$(basename "$deb")
  if cmp "$deb" "$second"; then
    echo "reproducible: a second build in another folder gives the same $(stat -c %s "$deb") bytes, sha256 $(sha256sum <"$deb" | cut -d" " -f1)"
  else
    fail "a second build of the same tree gives other bytes:"
    dpkg-deb -x "$second" "$scratch/second/root"
    diff <(cd "$root" && find . -type f -exec sha256sum {} + | sort -k2) \
         <(cd "$scratch/second/root" && find . -type f -exec sha256sum {} + | sort -k2) >&2 || true
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$second") >&2 || true
  fi
else
  tail -n 30 "$scratch/second.log" >&2
  fail "the second build failed"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi

# 6. The packaged program, driven through a search of the demo site.
exec /usr/bin/python3 "$e2e" --program "$program" --site "$site"
