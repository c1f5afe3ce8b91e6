# Shell helpers shared by the cross-builds' scripts (tools/windows/, tools/web/):
# Debian packages and source packages, and stamped build steps. Sourced, not
# run; the caller sets log_name, packages, sudo and, before fetch or step, top.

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
