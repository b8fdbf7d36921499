# Builds the benchmark corpora from Debian packages, once, in the cache folder.
# Sourced by bench/run; expects CACHE to be set.
#
#   $CACHE/linux-6.1/      the kernel source tree of linux-source-6.1 (read only by the runs)
#   $CACHE/work/           a copy of it that the replacing runs rewrite (restored before each run)
#   $CACHE/large/          four 256 MiB .txt files cut from the kernel's headers, end to end
#   $CACHE/mem-1m/         one 1 MB .txt file, and $CACHE/mem-1g/ one 1 GiB .txt file

KERNEL_TARBALL=/usr/src/linux-source-6.1.tar.xz

corpus_kernel() {
  local version
  version=$(dpkg-query -W -f='${Version}' linux-source-6.1)
  if [ -f "$CACHE/linux-6.1.done" ] && [ "$(cat "$CACHE/linux-6.1.done")" = "$version" ]; then return; fi
  echo "Unpacking $KERNEL_TARBALL ($version) into $CACHE/linux-6.1 ..." >&2
  rm -rf "$CACHE/linux-6.1" "$CACHE/linux-6.1.tmp" "$CACHE/work" "$CACHE/large" "$CACHE"/mem-*
  rm -f "$CACHE"/*.done
  mkdir -p "$CACHE/linux-6.1.tmp"
  tar -xJf "$KERNEL_TARBALL" -C "$CACHE/linux-6.1.tmp" --strip-components=1
  mv "$CACHE/linux-6.1.tmp" "$CACHE/linux-6.1"
  echo "$version" > "$CACHE/linux-6.1.done"
}

# Restores the work tree to the kernel tree's content, dates and modes, and lets
# the written pages reach the disk so that the next timed run starts quiet.
restore_work() {
  rsync -a --delete "$CACHE/linux-6.1/" "$CACHE/work/"
  sync
}

corpus_work() {
  [ -f "$CACHE/work.done" ] && return
  echo "Copying the kernel tree to $CACHE/work ..." >&2
  restore_work
  touch "$CACHE/work.done"
}

# The text the large files are cut from: every header of the kernel tree in
# byte order of its path, repeated.
header_text() {
  local list="$CACHE/headers.list"
  (cd "$CACHE/linux-6.1" && find . -name '*.h' -type f -print0 | LC_ALL=C sort -z) > "$list"
  local i
  for i in 1 2 3; do (cd "$CACHE/linux-6.1" && xargs -0 cat < "$list") || return 0; done
}

corpus_large() {
  [ -f "$CACHE/large.done" ] && return
  echo "Cutting four 256 MiB files into $CACHE/large ..." >&2
  rm -rf "$CACHE/large" && mkdir -p "$CACHE/large"
  { header_text || true; } | head -c $((1024 * 1024 * 1024)) |
    split -b $((256 * 1024 * 1024)) -d --additional-suffix=.txt - "$CACHE/large/part-"
  local f
  for f in "$CACHE"/large/part-0{0,1,2,3}.txt; do
    [ "$(stat -c %s "$f")" -eq $((256 * 1024 * 1024)) ] || { echo "bad corpus file $f" >&2; exit 1; }
  done
  touch "$CACHE/large.done"
}

corpus_memory() {
  [ -f "$CACHE/mem.done" ] && return
  echo "Making the 1 MB and 1 GiB files for the memory runs ..." >&2
  rm -rf "$CACHE/mem-1m" "$CACHE/mem-1g" && mkdir -p "$CACHE/mem-1m" "$CACHE/mem-1g"
  head -c 1000000 "$CACHE/large/part-00.txt" > "$CACHE/mem-1m/file.txt"
  cat "$CACHE"/large/part-0{0,1,2,3}.txt > "$CACHE/mem-1g/file.txt"
  touch "$CACHE/mem.done"
}

build_corpora() {
  mkdir -p "$CACHE"
  corpus_kernel
  corpus_work
  corpus_large
  corpus_memory
}
