#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with CPack and reads it back with dpkg-deb: its fields, the
# libraries and GStreamer plugins it depends on, and exactly the listed files under /usr, owned
# by root.
# usage: check-package.sh CPACK BUILD_DIR OUT_DIR VERSION LIST
set -euo pipefail
cpack=$1 build=$2 out=$3 version=$4 list=$5
status=0
fail() {
  echo "$*" >&2
  status=1
}

rm -rf "$out"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1 ||
  { cat "$out.log" >&2; exit 1; }
deb=$out/spoorwacht_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { cat "$out.log" >&2; echo "no $deb" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == spoorwacht ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Section) == video ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer: $(field Maintainer)"
description=$(field Description)
[[ $description == "log every train that passes a camera"$'\n'*railway* ]] ||
  fail "Description: $description"

# Package names only, without versions: "libc6 (>= 2.34), libqt6core6 (>= 6.4.0)" -> lines.
names() { tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sed '/^$/d'; }
depends=$(field Depends | names)
linked=(libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libgstreamer1.0-0
  libgstreamer-plugins-base1.0-0 libyuv0 libjpeg62-turbo) # found by dpkg-shlibdeps
plugins=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav)
for package in "${linked[@]}" "${plugins[@]}"; do
  grep -qxF "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done
grep -qxF fonts-liberation2 <<<"$(field Recommends | names)" ||
  fail "Recommends lacks fonts-liberation2: $(field Recommends)"

contents=$(dpkg-deb --contents "$deb")
if ! diff -u --label listed --label packaged <(sed 's|^|./usr/|' "$list" | LC_ALL=C sort) \
  <(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | LC_ALL=C sort); then
  fail "the package's files differ from $list"
fi
owners=$(awk '$2 != "root/root" { print }' <<<"$contents")
[[ -z $owners ]] || fail "not owned by root: $owners"
exit "$status"
