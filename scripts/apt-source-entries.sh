#!/usr/bin/env bash
# Prints the source-package entries ("deb-src" lines, one-line format) that match
# the package sources this machine's apt already uses, so that a private apt
# list can fetch sources from wherever the machine gets its packages.
#
#   scripts/apt-source-entries.sh                 apt's own source lists (apt-config)
#   scripts/apt-source-entries.sh --apt-dir DIR   DIR/sources.list and DIR/sources.list.d/
#
# Reads the one-line lists (sources.list, sources.list.d/*.list) and the deb822
# ones (sources.list.d/*.sources), in the order apt reads them. Every enabled
# "deb" entry becomes a "deb-src" entry for the same URI, suites and components;
# "deb-src" entries pass through. Options that pick binary indexes (arch, lang,
# target) are dropped; the others (signed-by, trusted, ...) are kept. Discs
# (cdrom: URIs) are skipped: they hold no sources. A deb822
# Signed-By that holds a key block rather than a file cannot be written on one
# line: it is left out, with a note on standard error. Each entry is printed
# once. Exits 1 when no entry is found.
set -euo pipefail

list="" parts=""
case "${1:-}" in
  "")
    if command -v apt-config >/dev/null; then
      eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
    fi
    list=${list:-/etc/apt/sources.list}
    parts=${parts:-/etc/apt/sources.list.d}
    ;;
  --apt-dir)
    [ $# -eq 2 ] || { echo "usage: $0 [--apt-dir DIR]" >&2; exit 2; }
    list=$2/sources.list
    parts=$2/sources.list.d
    ;;
  *) echo "usage: $0 [--apt-dir DIR]" >&2; exit 2 ;;
esac

# apt reads the main list first, then the parts in name order; it skips part
# names with other characters than these, and other extensions.
files=()
[ -f "$list" ] && files+=("$list")
if [ -d "$parts" ]; then
  while IFS= read -r name; do
    case "$name" in
      *[!A-Za-z0-9_.-]*) ;;
      *.list | *.sources) files+=("$parts/$name") ;;
    esac
  done < <(LC_ALL=C ls -1 "$parts")
fi

# Options of the one-line format that pick binary indexes, whatever their
# operator (=, +=, -=); deb822 fields with the same meaning.
entries=$(for f in ${files[@]+"${files[@]}"}; do
  case "$f" in
    *.sources) format=deb822 ;;
    *) format=oneline ;;
  esac
  awk -v format="$format" -v file="$f" '
    function dropped(name) { return name ~ /^(arch|lang|target)([+-]?)$/ }
    function emit(options, uri, suite, components,   line) {
      line = "deb-src"
      if (options != "") line = line " [" options "]"
      line = line " " uri " " suite
      if (components != "") line = line " " components
      print line
    }

    # --- one-line format: TYPE [ OPTIONS ] URI SUITE [COMPONENT...]
    format == "oneline" {
      sub(/#.*/, "")
      if ($0 ~ /^[ \t]*$/) next
      type = $1
      if (type != "deb" && type != "deb-src") next
      rest = substr($0, index($0, type) + length(type))
      options = ""
      if (rest ~ /^[ \t]*\[/) {
        close_at = index(rest, "]")
        if (close_at == 0) next
        inside = substr(rest, index(rest, "[") + 1, close_at - index(rest, "[") - 1)
        rest = substr(rest, close_at + 1)
        n = split(inside, opts, /[ \t]+/)
        for (i = 1; i <= n; i++) {
          if (opts[i] == "") continue
          name = opts[i]; sub(/=.*/, "", name)
          if (dropped(name)) continue
          options = options (options == "" ? "" : " ") opts[i]
        }
      }
      # A disc (cdrom:[label]/) holds no sources and is managed by apt-cdrom.
      if (rest ~ /^[ \t]*cdrom:/) next
      n = split(rest, words, /[ \t]+/)
      uri = ""; suite = ""; components = ""
      for (i = 1; i <= n; i++) {
        if (words[i] == "") continue
        if (uri == "") uri = words[i]
        else if (suite == "") suite = words[i]
        else components = components (components == "" ? "" : " ") words[i]
      }
      if (uri != "" && suite != "") emit(options, uri, suite, components)
      next
    }

    # --- deb822: stanzas of "Field: value" lines, continuation lines indented,
    # comments starting with "#", stanzas separated by blank lines.
    function flush(   i, j, u, s, nu, ns, wants, t, nt, options, name) {
      if (count == 0) return
      wants = 0
      nt = split(field["types"], t, /[ \t]+/)
      for (i = 1; i <= nt; i++) if (t[i] == "deb" || t[i] == "deb-src") wants = 1
      if (tolower(field["enabled"]) == "no") wants = 0
      if (wants) {
        # The other fields become options, in the order they were written.
        options = ""
        for (i = 1; i <= count; i++) {
          name = order[i]
          if (name ~ /^(types|uris|suites|components|enabled|architectures|languages|targets)$/) continue
          if (multiline[name]) {
            printf "apt-source-entries: %s: a %s written out in the entry cannot go on one line; left out\n", file, name > "/dev/stderr"
            continue
          }
          options = options (options == "" ? "" : " ") name "=" field[name]
        }
        nu = split(field["uris"], u, /[ \t]+/)
        ns = split(field["suites"], s, /[ \t]+/)
        for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
          if (u[i] != "" && u[i] !~ /^cdrom:/ && s[j] != "") emit(options, u[i], s[j], field["components"])
      }
      delete field; delete multiline; delete order; count = 0
    }
    format == "deb822" && /^[ \t]*#/ { next }
    format == "deb822" && /^[ \t]*$/ { flush(); next }
    format == "deb822" && /^[ \t]/ {
      if (last != "") multiline[last] = 1
      next
    }
    format == "deb822" {
      colon = index($0, ":")
      if (colon == 0) next
      last = tolower(substr($0, 1, colon - 1))
      value = substr($0, colon + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", value)
      gsub(/[ \t]+/, " ", value)
      if (!(last in field)) order[++count] = last
      field[last] = value
      next
    }
    END { if (format == "deb822") flush() }
  ' "$f"
done | awk '!seen[$0]++')

[ -n "$entries" ] || { echo "apt-source-entries: no package source found in ${files[*]:-$list $parts}" >&2; exit 1; }
printf '%s\n' "$entries"
