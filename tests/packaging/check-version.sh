#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed program runs and shows the project's version, and the newest release in the
# AppStream data and the man page's header name that same version.
# usage: check-version.sh PREFIX VERSION APP_ID
set -euo pipefail
prefix=$1 version=$2 id=$3
status=0

shown=$("$prefix/bin/spoorwacht" --version) || { echo "--version failed" >&2; exit 1; }
if [[ $shown != "spoorwacht $version" ]]; then
  echo "--version shows '$shown', expected 'spoorwacht $version'" >&2
  status=1
fi

release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$prefix/share/metainfo/$id.metainfo.xml" | head -n 1)
if [[ $release != "$version" ]]; then
  echo "the newest release in the AppStream data is '$release', expected '$version'" >&2
  status=1
fi

header=$(gzip -dc "$prefix/share/man/man1/spoorwacht.1.gz" | grep -m 1 '^\.TH ')
if [[ $header != *"\"spoorwacht $version\""* ]]; then
  echo "the man page's header does not name version $version: $header" >&2
  status=1
fi
exit "$status"
