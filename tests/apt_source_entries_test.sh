#!/usr/bin/env bash
# scripts/apt-source-entries.sh on sample apt configurations in both formats,
# its output read back by apt itself, and no script of the project naming a
# package archive of its own.
#
#   tests/apt_source_entries_test.sh [SOURCE_DIR]
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
script=$root/scripts/apt-source-entries.sh
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
passed=0 failed=0

check() { # NAME EXPECTED ACTUAL
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
  fi
}

# --- One-line lists: options, comments, a flat repository, a disc, duplicates.
mkdir -p "$temp/oneline/sources.list.d"
cat > "$temp/oneline/sources.list" <<'EOF'
# The main archive, mirrored on this disk.
deb [ arch=amd64,i386 signed-by=/usr/share/keyrings/mirror.gpg ] file:/srv/mirror/debian bookworm main contrib
deb-src [signed-by=/usr/share/keyrings/mirror.gpg] file:/srv/mirror/debian bookworm main contrib
#deb file:/srv/old/debian bullseye main
deb file:/srv/mirror/debian bookworm-updates main   # the point releases
deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 DVD Binary-1]/ bookworm contrib main

	deb	[arch+=arm64]	file:/srv/mirror/security	bookworm-security	main
EOF
cat > "$temp/oneline/sources.list.d/local.list" <<'EOF'
deb [trusted=yes] file:/srv/local-packages ./
deb-src [lang=none target-=Sources] file:/srv/extra bookworm non-free
EOF
# Names and extensions apt skips.
echo "deb file:/srv/disabled bookworm main" > "$temp/oneline/sources.list.d/old.list.disabled"
echo "deb file:/srv/saved bookworm main" > "$temp/oneline/sources.list.d/local.list.save"
echo "deb file:/srv/spaced bookworm main" > "$temp/oneline/sources.list.d/bad name.list"
check "one-line lists" \
"deb-src [signed-by=/usr/share/keyrings/mirror.gpg] file:/srv/mirror/debian bookworm main contrib
deb-src file:/srv/mirror/debian bookworm-updates main
deb-src file:/srv/mirror/security bookworm-security main
deb-src [trusted=yes] file:/srv/local-packages ./
deb-src file:/srv/extra bookworm non-free" \
"$(bash "$script" --apt-dir "$temp/oneline" 2>&1)"

# --- deb822: comments inside a stanza, several suites and URIs, both types,
# a disabled stanza, an inline key, field names in any case, no main list.
mkdir -p "$temp/deb822/sources.list.d"
cat > "$temp/deb822/sources.list.d/debian.sources" <<'EOF'
Types: deb
# A snapshot of the same archive would go here.
URIs: file:/srv/mirror/debian
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Architectures: amd64
Signed-By: /usr/share/keyrings/mirror.gpg

Types: deb
URIs: file:/srv/mirror/security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/mirror.gpg
EOF
cat > "$temp/deb822/sources.list.d/extra.sources" <<'EOF'
types: deb deb-src
uris: file:/srv/one file:/srv/two
suites: stable
components: main
check-valid-until: no

Types: deb
URIs: file:/srv/switched-off
Suites: stable
Components: main
Enabled: no

Types: deb
URIs: file:/srv/keyed
Suites: stable
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mDMEZAAAABYJKwYBBAHaRw8BAQdA
 -----END PGP PUBLIC KEY BLOCK-----
Trusted: no
EOF
check "deb822 lists" \
"deb-src [signed-by=/usr/share/keyrings/mirror.gpg] file:/srv/mirror/debian bookworm main non-free-firmware
deb-src [signed-by=/usr/share/keyrings/mirror.gpg] file:/srv/mirror/debian bookworm-updates main non-free-firmware
deb-src [signed-by=/usr/share/keyrings/mirror.gpg] file:/srv/mirror/security bookworm-security main
deb-src [check-valid-until=no] file:/srv/one stable main
deb-src [check-valid-until=no] file:/srv/two stable main
deb-src [trusted=no] file:/srv/keyed stable main" \
"$(bash "$script" --apt-dir "$temp/deb822" 2>/dev/null)"
check "a key block is left out with a note" \
"apt-source-entries: $temp/deb822/sources.list.d/extra.sources: a signed-by written out in the entry cannot go on one line; left out" \
"$(bash "$script" --apt-dir "$temp/deb822" 2>&1 >/dev/null)"

# --- Both formats at once: the main list first, then the parts by name.
mkdir -p "$temp/both/sources.list.d"
echo "deb file:/srv/first bookworm main" > "$temp/both/sources.list"
printf 'Types: deb\nURIs: file:/srv/third\nSuites: bookworm\nComponents: main\n' > "$temp/both/sources.list.d/b.sources"
echo "deb file:/srv/second bookworm main" > "$temp/both/sources.list.d/a.list"
check "both formats in apt's order" \
"deb-src file:/srv/first bookworm main
deb-src file:/srv/second bookworm main
deb-src file:/srv/third bookworm main" \
"$(bash "$script" --apt-dir "$temp/both" 2>&1)"

# --- Nothing usable: an error, not an empty list.
mkdir -p "$temp/none/sources.list.d"
echo "# deb file:/srv/commented bookworm main" > "$temp/none/sources.list"
out=$(bash "$script" --apt-dir "$temp/none" 2>&1); status=$?
check "no source: exit status" 1 "$status"
check "no source: message" "apt-source-entries: no package source found in $temp/none/sources.list" "$out"

# --- apt reads the output as a source list: a Sources index for each suite's
# component (nothing is fetched).
if command -v apt-get >/dev/null; then
  bash "$script" --apt-dir "$temp/oneline" > "$temp/derived.list" 2>/dev/null
  mkdir -p "$temp/state/lists/partial" "$temp/cache/archives/partial"
  indexes=$(apt-get -o "Dir::Etc::SourceList=$temp/derived.list" -o Dir::Etc::SourceParts=/dev/null \
              -o "Dir::State::Lists=$temp/state/lists" -o "Dir::Cache=$temp/cache" \
              indextargets --no-release-info 'Created-By: Sources' 2>&1 | sed -n 's/^URI: //p' | LC_ALL=C sort)
  check "apt reads the derived list" \
"file:/srv/extra/dists/bookworm/non-free/source/Sources
file:/srv/local-packages/./Sources
file:/srv/mirror/debian/dists/bookworm-updates/main/source/Sources
file:/srv/mirror/debian/dists/bookworm/contrib/source/Sources
file:/srv/mirror/debian/dists/bookworm/main/source/Sources
file:/srv/mirror/security/dists/bookworm-security/main/source/Sources" \
  "$indexes"
fi

# --- No script names a package archive: every apt entry the project writes is
# derived from the machine's configuration.
if command -v git >/dev/null && git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  named=$(cd "$root" && git ls-files -z | xargs -0 grep -nIE 'deb(-src)?[[:space:]]+(\[[^]]*\][[:space:]]+)?(https?|ftp)://' 2>/dev/null)
  check "no archive address in the project's files" "" "$named"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
