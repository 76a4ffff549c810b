#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed desktop entry passes desktop-file-validate without a word, its Exec line starts
# the installed program, and its icon is installed under the name it gives.
# usage: check-desktop-entry.sh PREFIX VERSION APP_ID
set -euo pipefail
prefix=$1 version=$2 id=$3
entry=$prefix/share/applications/$id.desktop
status=0

if ! report=$(desktop-file-validate "$entry" 2>&1) || [[ -n $report ]]; then
  echo "desktop-file-validate: ${report:-failed}" >&2
  status=1
fi

exec_line=$(sed -n 's/^Exec=//p' "$entry")
shown=$(PATH="$prefix/bin:$PATH" sh -c "$exec_line --version" 2>&1) || true
if [[ $shown != "spoorwacht $version" ]]; then
  echo "Exec=$exec_line does not start the installed program: '$shown'" >&2
  status=1
fi

icon=$(sed -n 's/^Icon=//p' "$entry")
if [[ ! -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]]; then
  echo "Icon=$icon is not installed in the hicolor theme" >&2
  status=1
fi
exit "$status"
