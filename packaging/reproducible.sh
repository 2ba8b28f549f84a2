# Sourced by the packaging scripts: archives whose bytes depend on their
# contents alone. Every file time becomes SOURCE_DATE_EPOCH (the last commit's
# time), modes are 755 for folders and programs and 644 for the rest, owners
# are root, and members go in by name.

# normalize_tree DIR: modes and times as above, for DIR and all inside it.
normalize_tree() {
  local dir=$1
  find "$dir" -type d -exec chmod 755 {} +
  find "$dir" -type f -perm /111 -exec chmod 755 {} +
  find "$dir" -type f ! -perm /111 -exec chmod 644 {} +
  find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# make_zip ARCHIVE DIR: DIR's contents at the archive's top. zip keeps local
# time in its entries, so the clock is UTC; -X leaves out the extra fields
# (owners, access times).
make_zip() {
  local archive=$1 dir=$2
  rm -f "$archive"
  (cd "$dir" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort \
     | TZ=UTC zip -q -X -9 -@ "$archive")
}

# make_tar_gz ARCHIVE DIR: DIR itself at the archive's top.
make_tar_gz() {
  local archive=$1 dir=$2
  tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
      --mtime="@$SOURCE_DATE_EPOCH" -C "$(dirname "$dir")" -cf - "$(basename "$dir")" \
    | gzip -9 -n > "$archive"
}
