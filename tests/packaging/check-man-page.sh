#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed man page and the program's --help tell the same options: the same synopsis, and
# every option with its value's name in both lists, so an option added to one and not the other
# fails here.
# usage: check-man-page.sh PROGRAM MAN_PAGE_GZ
set -euo pipefail
program=$1 page=$2
status=0

help=$("$program" --help)
roff=$(gzip -dc "$page")
# Wide enough that no line of the page wraps.
text=$(LC_ALL=C groff -man -Tascii -P-cbou -rLL=1000n <<<"$roff" 2>/dev/null)

# --help: "usage: spoorwacht [...]" and the option lines "  --name VALUE  what it does".
help_usage=$(sed -n '1s/^usage: //p' <<<"$help")
help_options=$(sed -nE 's/^  (--[a-z0-9-]+)( [^ ]+)?( {2,}.*)?$/\1\2/p' <<<"$help" | LC_ALL=C sort)

# The man page: the SYNOPSIS as a reader sees it, and each tag of OPTIONS (".TP" then the tag).
man_usage=$(awk '/^SYNOPSIS/ { on = 1; next } on && /^[^ ]/ { exit } on' <<<"$text" |
  tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
man_options=$(awk '/^\.SH/ { on = ($0 ~ /^\.SH "?OPTIONS"?$/) } on && tag { print; tag = 0 }
                   on && /^\.TP/ { tag = 1 }' <<<"$roff" |
  sed -E 's/^\.[A-Z]+ //; s/\\f[BIRP]//g; s/\\-/-/g; s/"//g; s/  +/ /g; s/ +$//' | LC_ALL=C sort)

if [[ -z $help_usage || -z $help_options ]]; then
  echo "no usage line or options found in --help:" >&2
  echo "$help" >&2
  exit 1
fi
if [[ $man_usage != "$help_usage" ]]; then
  echo "SYNOPSIS:     $man_usage" >&2
  echo "--help usage: $help_usage" >&2
  status=1
fi
only_help=$(LC_ALL=C comm -23 <(echo "$help_options") <(echo "$man_options"))
only_man=$(LC_ALL=C comm -13 <(echo "$help_options") <(echo "$man_options"))
if [[ -n $only_help ]]; then
  echo "in --help but not among the man page's OPTIONS:" >&2
  echo "$only_help" >&2
  status=1
fi
if [[ -n $only_man ]]; then
  echo "among the man page's OPTIONS but not in --help:" >&2
  echo "$only_man" >&2
  status=1
fi
exit "$status"
