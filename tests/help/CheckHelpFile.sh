#!/usr/bin/env bash
# Checks the compiled help file as the program and a reader use it:
#   CheckHelpFile.sh <tolvaren.chm> <app/HelpTopics.h> <help source folder>
# - every page the program opens (the "....htm" names of HelpTopics.h) is in the file;
# - every page of the contents (toc.hhc) and every link of every page, as read back
#   from the compiled file, leads to a page the file holds;
# - every page that the project lists in its sources was compiled in.
set -uo pipefail

chm=$1 topics_header=$2 sources=$3
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

[ -f "$chm" ] || { echo "FAILED: no help file $chm"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The names the file holds, without the leading slash (internal files excluded).
chmls -p -n list "$chm" | sed -n 's|^/\([^#$_:][^/]*\)$|\1|p' | tr 'A-Z' 'a-z' | sort -u >"$work/held"
holds() { grep -qxF "$(echo "$1" | tr 'A-Z' 'a-z')" "$work/held"; }

# The pages the program asks HTML Help for.
grep -o 'L"[^"]*\.htm"' "$topics_header" | sed 's/^L"//; s/"$//' | sort -u >"$work/topics"
[ -s "$work/topics" ] || fail "no page names found in $topics_header"
while read -r topic; do
  holds "$topic" || fail "the program opens $topic, which the help file does not hold"
done <"$work/topics"

# The pages the sources list, compiled in.
for page in "$sources"/*.htm; do
  holds "$(basename "$page")" || fail "$(basename "$page") is not in the help file"
done

# The links, read back from the compiled file.
mkdir "$work/pages"
(cd "$work/pages" && chmls extractall "$chm" . >/dev/null 2>&1)
checked=0
for page in "$work/pages"/*.htm "$work/pages"/*.hhc; do
  [ -e "$page" ] || continue
  name=$(basename "$page")
  grep -q -i '<title>[^<]' "$page" || [ "${name##*.}" = hhc ] || fail "$name has no title"
  while read -r target; do
    target=${target%%#*}
    [ -n "$target" ] || continue
    checked=$((checked + 1))
    holds "$target" || fail "$name links to $target, which the help file does not hold"
  done < <(grep -o -i -E '(href|value)="[^"]*\.(htm|css)(#[^"]*)?"' "$page" |
           sed -E 's/^[a-zA-Z]+="//; s/"$//' | grep -v -E '^[a-z]+:')
done
[ "$checked" -gt 0 ] || fail "no links found in the compiled pages"

echo "$(wc -l <"$work/topics") pages opened by the program, $checked links checked"
if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "help file: all checks passed"
