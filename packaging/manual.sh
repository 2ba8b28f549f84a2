#!/usr/bin/env bash
# Writes the user manual from the README's parts for musicians, so that the two
# never say different things: the opening paragraph, "Install" and "Using
# Velisto" (the controls, the demo, the behaviour limits).
#
#   packaging/manual.sh VERSION OUT_DIR
#
# OUT_DIR/Velisto-Manual.md    the Markdown, with the pictures it shows beside it
# OUT_DIR/Velisto-Manual.html  the same rendered by cmark-gfm, pictures embedded,
#                              so that the one file can travel on its own
# Fails when the README's install text names another version than VERSION.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 VERSION OUT_DIR" >&2; exit 2; }
version=$1 out=$2
mkdir -p "$out"

# A section of the README: its heading line up to the next heading of the same
# or a higher level (code blocks are skipped, their "#" lines are no headings).
section() {
  awk -v wanted="$1" '
    /^```/ { fence = !fence }
    !fence && /^#+ / {
      level = length($1)
      if (inside && level <= depth) exit
      if (substr($0, level + 2) == wanted) { inside = 1; depth = level }
    }
    inside { print }
  ' README.md
}
# The opening paragraph: the lines after the title up to the first blank line.
opening=$(awk 'NR > 2 && /^$/ { exit } NR > 2 { print }' README.md)
install=$(section "Install")
using=$(section "Using Velisto")
[ -n "$opening" ] && [ -n "$install" ] && [ -n "$using" ] \
  || { echo "manual: the README lacks its opening, Install or Using Velisto" >&2; exit 1; }

# The download names in the install text carry a version: it must be this one.
named=$(grep -oE '(Velisto-|velisto_)[0-9]+\.[0-9]+\.[0-9]+' <<<"$install" | sed -E 's/^(Velisto-|velisto_)//' | sort -u)
if [ "$named" != "$version" ]; then
  echo "manual: the README's Install section names version(s) $(echo $named), the project is $version" >&2
  exit 1
fi

md=$out/Velisto-Manual.md
{
  printf '# Velisto %s: user manual\n\n%s\n\n%s\n\n%s\n' "$version" "$opening" "$install" "$using"
} | sed 's|](docs/\([A-Za-z0-9/_-]*\.png\))|](\1)|' > "$md"

# The pictures the manual shows, beside the Markdown.
pictures=$(grep -oE '\]\([A-Za-z0-9/_-]+\.png\)' "$md" | tr -d '])(' | sort -u)
for picture in $pictures; do
  install -D -m 644 "docs/$picture" "$out/$picture"
done

# A musician who installed a package has no build folder and no scripts: the
# manual speaks of neither (the README's developer half does).
if grep -nE '(^|[^[:alnum:]_./-])(build|scripts)/' "$md" >&2; then
  echo "manual: the lines above name build/ or scripts/ paths, which a musician does not have" >&2
  exit 1
fi

# HTML: cmark-gfm for the GitHub tables, then each picture inlined as a data URI.
# Every heading gets the id GitHub gives it (lower case, punctuation other than
# hyphens dropped, spaces to hyphens), so that the README's in-page links lead
# where they do on GitHub.
body=$(cmark-gfm --extension table --extension autolink "$md" \
  | perl -pe 's{<h([1-6])>(.*?)</h\1>}{my ($l, $t) = ($1, $2); (my $id = lc $t) =~ s/<[^>]*>//g; $id =~ s/&[a-z]+;//g; $id =~ s/[^a-z0-9_\- ]//g; $id =~ s/ /-/g; "<h$l id=\"$id\">$t</h$l>"}ge')
unresolved=$(comm -23 <(grep -oE 'href="#[^"]*"' <<<"$body" | sed -E 's/^href="#(.*)"$/\1/' | sort -u) \
                      <(grep -oE ' id="[^"]*"' <<<"$body" | sed -E 's/^ id="(.*)"$/\1/' | sort -u))
if [ -n "$unresolved" ]; then
  echo "manual: in-page links to no heading of the manual: $(echo $unresolved)" >&2
  exit 1
fi
embed=$(mktemp)
trap 'rm -f "$embed"' EXIT
for picture in $pictures; do
  printf 's|src="%s"|src="data:image/png;base64,%s"|\n' "$picture" "$(base64 -w0 "docs/$picture")"
done > "$embed"
{
  cat <<HEAD
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Velisto $version: user manual</title>
<style>
body { font-family: system-ui, sans-serif; line-height: 1.5; max-width: 56em; margin: 2em auto; padding: 0 1em; color: #1d1f24; }
img { max-width: 100%; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #c8ccd4; padding: 0.3em 0.6em; vertical-align: top; text-align: left; }
th { background: #eef0f4; }
code, pre { font-family: ui-monospace, monospace; background: #f3f4f7; }
pre { padding: 0.6em 0.8em; overflow-x: auto; }
</style>
</head>
<body>
HEAD
  sed -f "$embed" <<<"$body"
  printf '</body>\n</html>\n'
} > "$out/Velisto-Manual.html"
