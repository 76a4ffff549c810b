#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a build into a fresh prefix, as `cmake --install` does for a user, and checks that the
# prefix then holds exactly the files listed: nothing missing, nothing installed by accident.
# usage: install-into-prefix.sh CMAKE BUILD_DIR PREFIX LIST
set -euo pipefail
cmake=$1 build=$2 prefix=$3 list=$4

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

if ! diff -u --label listed --label installed <(LC_ALL=C sort "$list") \
  <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); then
  echo "the installed files differ from $list" >&2
  exit 1
fi
[[ -x $prefix/bin/spoorwacht ]] || { echo "bin/spoorwacht is not executable" >&2; exit 1; }
others=$(cd "$prefix" && find . -type f ! -path ./bin/spoorwacht -perm /111)
[[ -z $others ]] || { echo "data files marked executable: $others" >&2; exit 1; }
