# Shell helpers shared by the cross-builds' scripts (tools/windows/, tools/web/):
# Debian packages and source packages, the cache of built libraries and its
# stamped build steps, and the builds both make. Sourced, not run; the caller
# sets log_name, packages, sudo, cache_root and cache_key (a function), and,
# before fetch, step or a build, top, prefix, jobs and n (nice) and, for
# cmake_build, cmake_configure (a function: cmake with the toolchain's options).

log() { printf '%s: %s\n' "$log_name" "$*" >&2; }
now() { date +%s; }

install_packages() {
  missing=""
  for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  log "installing:$missing"
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $missing >&2
}

# apt-get source needs a deb-src line for the suite the binaries come from;
# one is added beside the existing deb lines when none is there.
have_sources() {
  apt-cache showsrc --only-source libsdl2 2>/dev/null | grep -q '^Version:'
}
ensure_deb_src() {
  have_sources && return 0
  list=/etc/apt/sources.list.d/lumivarre-deb-src.sources
  log "adding deb-src entries ($list)"
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$list" ] || continue
    grep -q 'debian' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp"
    printf '\n' >>"$tmp"
  done
  if [ ! -s "$tmp" ] && [ -f /etc/apt/sources.list ]; then
    # One-line style: every "deb" line of a Debian mirror, as "deb-src".
    grep -E '^deb[[:space:]].*debian' /etc/apt/sources.list |
      sed -e 's/^deb[[:space:]]/deb-src /' >"$tmp.list" || true
    [ -s "$tmp.list" ] && $sudo cp "$tmp.list" /etc/apt/sources.list.d/lumivarre-deb-src.list
    rm -f "$tmp.list"
  else
    $sudo cp "$tmp" "$list"
  fi
  rm -f "$tmp"
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  have_sources || { log "no source packages reachable (deb-src)"; exit 1; }
}

# The versions of source package $1 that the suite offers, newest first.
versions_of() {
  apt-cache showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -rV | uniq
}

# Unpacks source package $1 under src/ (once) and prints its directory:
# version $2 when given and served, else the newest version whose files the
# mirror serves (a security update's sources may be missing where its
# binaries are not; its fixes do not change what the libraries compute).
fetch() {
  dir=$top/src/$1
  if [ ! -f "$dir.unpacked" ]; then
    for v in ${2:-} $(versions_of "$1" | grep -vx "${2:-}"); do
      rm -rf "$dir" && mkdir -p "$dir"
      if (cd "$dir" && apt-get source -qq "$1=$v" >/dev/null 2>"$dir.log"); then
        echo "$v" >"$dir.version"
        touch "$dir.unpacked"
        break
      fi
      log "$1 $v: sources not served, trying an older version"
    done
    [ -f "$dir.unpacked" ] || { cat "$dir.log" >&2; return 1; }
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# Ends the script, printing $2, when the cache folder $1 is complete; else
# makes its folders and works from inside it (a build that resolves a path
# against the working folder, as libjpeg-turbo's install does, stays in it).
open_cache() {  # folder, what to print when complete
  top=$1
  if [ -f "$top/complete" ]; then
    log "cache $(basename "$top") is complete"
    echo "$2"
    exit 0
  fi
  mkdir -p "$top/src" "$top/build" "$top/stamps"
  cd "$top"
}

step() {  # name: builds unless its stamp is there, and times it
  [ -f "$top/stamps/$1" ] && return 0
  s=$(now)
  log "building $1"
  "build_$1"
  echo "$(( $(now) - s ))" >"$top/stamps/$1"
  log "$1 took $(cat "$top/stamps/$1") s"
}

# --prefix-only: prints the prefix of the current key and exits; fails when
# that cache is not complete.
print_prefix_and_exit() {
  key=$(cache_key)
  [ -f "$cache_root/$key/complete" ] || { log "no complete cache for key $key"; exit 1; }
  echo "$cache_root/$key/prefix"
  exit 0
}

# A library whose recipe changed after a cache was made is built again on its
# own, instead of the whole cache under a new key: its stamp names a revision.
# Before open_cache: forgets step $1's stamp unless it has revision $2.
forget_older_revision() {  # step, revision
  if [ -d "$cache_root/$key/stamps" ] &&
     [ "$(cat "$cache_root/$key/stamps/$1.revision" 2>/dev/null)" != "$2" ]; then
    rm -f "$cache_root/$key/stamps/$1" "$cache_root/$key/complete"
  fi
}
stamp_revision() { echo "$2" >"$top/stamps/$1.revision"; }  # step, revision

cmake_build() {  # name, source dir, cmake options...
  name=$1 src=$2; shift 2
  [ -d "$src" ] || { log "no source for $name"; exit 1; }
  b=$top/build/$name
  rm -rf "$b"
  cmake_configure -S "$src" -B "$b" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$b.log" 2>&1 ||
    { tail -n 40 "$b.log" >&2; exit 1; }
  $n cmake --build "$b" -j "$jobs" >>"$b.log" 2>&1 || { tail -n 40 "$b.log" >&2; exit 1; }
  $n cmake --install "$b" >>"$b.log" 2>&1 || { tail -n 40 "$b.log" >&2; exit 1; }
}

build_cli11() {
  # Headers only; a folder of their own, since -I/usr/include would bring in
  # the Linux system's headers.
  mkdir -p "$prefix/include" && rm -rf "$prefix/include/CLI" && cp -r /usr/include/CLI "$prefix/include/CLI"
}
