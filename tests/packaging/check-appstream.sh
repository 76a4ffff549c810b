#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed AppStream data validates on its own and together with the installed tree (the
# desktop entry it launches, the icon), offline, with warnings and hints counted as failures.
# usage: check-appstream.sh PREFIX APP_ID
set -euo pipefail
prefix=$1 id=$2
appstreamcli validate --no-net --strict "$prefix/share/metainfo/$id.metainfo.xml"
appstreamcli validate-tree --no-net --strict "$prefix"
