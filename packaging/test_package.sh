#!/bin/sh
# The Debian package as Debian's tools and a new user see it: lintian, the
# desktop entry, the AppStream metainfo, the manual page, the bash completion,
# the unpacked program starting its dialog and show on a private X server;
# then `apt-get install` into a clean Debian root that has never seen the
# build, a screenshot from the installed program byte for byte the build's,
# and `apt-get purge`, after which no file differs from before.
# The clean root (mmdebstrap, minbase) and a layer of the package's
# dependencies are kept in CACHE, so only the first run downloads them.
# Needs root (chroot, mounts in a private mount namespace).
# Usage: sh test_package.sh DEB BUILD CACHE
set -eu
deb=$(realpath "$1")
build=$(realpath "$2")
cache=$3
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/tests/support/run_limited.sh"  # every run of the program has a time limit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

# check NAME COMMAND...: runs COMMAND; it fails when it exits non-zero.
check() {
  name=$1; shift
  checks=$((checks + 1))
  if "$@" >"$work/out" 2>&1; then
    echo "ok: $name"
  else
    echo "FAIL: $name"; sed 's/^/  /' "$work/out"; failures=$((failures + 1))
  fi
}
# silent COMMAND...: succeeds when COMMAND succeeds and prints nothing.
silent() {
  "$@" >"$work/said" 2>&1 || { cat "$work/said"; return 1; }
  [ ! -s "$work/said" ] || { cat "$work/said"; return 1; }
}
started=$(date +%s)

# ---------------------------------------------------------------------------
# The package's files, as Debian's checkers see them
# ---------------------------------------------------------------------------
x=$work/unpacked
dpkg-deb -x "$deb" "$x"
version=$(dpkg-deb -f "$deb" Version)

# lintian's warnings fail too: those we keep are overridden in
# packaging/debian/lumivarre.lintian-overrides and explained in the README.
check "lintian: no errors or warnings" lintian --fail-on error,warning "$deb"
check "desktop-file-validate" silent desktop-file-validate "$x/usr/share/applications/lumivarre.desktop"
check "appstreamcli validate (strict, offline)" \
  appstreamcli validate --no-net --strict "$x"/usr/share/metainfo/*.metainfo.xml
man_page=$x/usr/share/man/man1/lumivarre.1.gz
man_renders() {
  warnings=$(MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null) || return 1
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
  MANWIDTH=80 man -l "$man_page" 2>/dev/null | grep -q -- '--render OUT' || { echo "no --render in the page"; return 1; }
  MANWIDTH=80 man -l "$man_page" 2>/dev/null | grep -q '^FILES' || { echo "no FILES section"; return 1; }
}
check "man renders the page without warnings" man_renders
check "the package's version is the program's" \
  sh -c "[ \"\$(\"$build/lumivarre\" --version)\" = \"lumivarre $version\" ]"

# Each case: the words typed (the last one being completed) and the answer.
completion() {
  mkdir -p "$work/files/shots" && touch "$work/files/song.pak"
  while IFS='|' read -r typed expected; do
    got=$(cd "$work/files" && bash -c '
      . /usr/share/bash-completion/bash_completion
      . "$1"; shift
      COMP_WORDS=(lumivarre "$@"); COMP_CWORD=$#
      COMP_LINE="lumivarre $*"; COMP_POINT=${#COMP_LINE}
      _lumivarre; echo "${COMPREPLY[*]}"' sh "$x/usr/share/bash-completion/completions/lumivarre" $typed "")
    # The word being completed is the empty last argument unless one is typed after the bar.
    [ "$got" = "$expected" ] || { echo "'lumivarre $typed<Tab>' gave '$got', not '$expected'"; return 1; }
  done <<EOF
--vsync|on off
--preset|ultrafast superfast veryfast faster fast medium slow slower veryslow
--aspect|4:3 16:10 16:9
--data|shots song.pak
--fps|
EOF
  # Every option of the installed program's help, and only those, for a dash.
  offered=$(bash -c '. /usr/share/bash-completion/bash_completion; . "$1"
    COMP_WORDS=(lumivarre -); COMP_CWORD=1; COMP_LINE="lumivarre -"; COMP_POINT=11
    _lumivarre; printf "%s\n" "${COMPREPLY[@]}"' sh "$x/usr/share/bash-completion/completions/lumivarre" | sort)
  listed=$("$x/usr/bin/lumivarre" --help | sed -n 's/^  \(-h, \)\{0,1\}\(--[a-z-]*\).*/\2/p' | sort)
  [ "$offered" = "$listed" ] || { echo "a dash offers:"; echo "$offered"; echo "the help lists:"; echo "$listed"; return 1; }
}
check "bash completion of options and their values" completion

# The unpacked program finds its dialog module and its data from where it is
# (the dialog, the show and Escape on a private X server).
check "the unpacked program shows its dialog and the show" \
  sh "$src/tests/dialog_xvfb.sh" "$x/usr/bin/lumivarre" "" "$src"

# `make install` with PREFIX and DESTDIR: a tree under any prefix works as it
# lies, finding its data without --data.
shot_args="--screenshot 48000 --resolution 320x240"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy run_limited 300 "$build/lumivarre" $shot_args --output "$work/build-shot.png" \
  --data "$build/data.pak" >"$work/build-shot.log" 2>&1 || cat "$work/build-shot.log"
staged_install() {
  make -C "$src" --no-print-directory install BUILD="$build" PREFIX=/opt/lumivarre DESTDIR="$work/staged" >/dev/null
  for f in bin/lumivarre lib/lumivarre/lumivarre-dialog.so share/lumivarre/data.pak share/man/man1/lumivarre.1 \
      share/icons/hicolor/48x48/apps/lumivarre.png share/bash-completion/completions/lumivarre; do
    [ -f "$work/staged/opt/lumivarre/$f" ] || { echo "not installed: /opt/lumivarre/$f"; return 1; }
  done
  (cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    run_limited 300 "$work/staged/opt/lumivarre/bin/lumivarre" $shot_args --output "$work/staged-shot.png")
  cmp "$work/staged-shot.png" "$work/build-shot.png"
}
check "make install PREFIX=/opt/lumivarre DESTDIR=...: the staged program's screenshot is the build's" staged_install

# ---------------------------------------------------------------------------
# apt-get install into a clean Debian root, a screenshot, apt-get purge
# ---------------------------------------------------------------------------
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
base=$cache/$codename-minbase
if [ ! -d "$base" ]; then
  echo "making a clean $codename root (minbase) in $base, once"
  mkdir -p "$cache" && rm -rf "$base.new"
  # The machine's own package sources, so the root gets the same versions.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then sources=/etc/apt/sources.list.d/debian.sources
  else sources=/etc/apt/sources.list; fi
  mmdebstrap --quiet --variant=minbase --mode=root "$codename" "$base.new" - <"$sources"
  cp /etc/resolv.conf "$base.new/etc/resolv.conf"
  mv "$base.new" "$base"
fi

# in_root LOWER UPPER SCRIPT: runs SCRIPT in the root made of the read-only
# layers LOWER (colon-separated, top first) and the writable UPPER, with /proc
# and /dev, in a mount namespace of its own that ends with it (so no mount
# outlives the test, whatever happens).
in_root() {
  lower=$1; upper=$2; script=$3
  mkdir -p "$upper" "$upper.work" "$work/root"
  unshare --mount --propagation private sh -eu -c '
    mount -t overlay overlay -o "lowerdir=$1,upperdir=$2,workdir=$2.work" "$3"
    mount -t proc proc "$3/proc"
    mount --rbind /dev "$3/dev"
    chroot "$3" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive sh -eu -c "$4"
  ' sh "$lower" "$upper" "$work/root" "$script"
  rm -rf "$upper.work"
}

# The package's dependencies as a layer of their own, kept while they are the same.
depends=$(dpkg-deb -f "$deb" Depends)
layer=$cache/depends-$(printf '%s\n%s\n' "$depends" "$(cat "$base/etc/debian_version")" | sha256sum | cut -c1-16)
if [ ! -d "$layer" ]; then
  echo "installing the package's dependencies into a layer of the clean root, once"
  rm -rf "$layer.new"
  in_root "$base" "$layer.new" "apt-get -qq update && apt-get -qq satisfy -y --no-install-recommends '$depends' >/dev/null && apt-get clean"
  mv "$layer.new" "$layer"
fi

# Everything in the root but what apt and dpkg keep for themselves (logs,
# caches, the lists, backups of their state) and the test's own /tmp, which
# is also the home of the program's run (Mesa keeps its shader cache there:
# the user's files, not the package's).
list_files='find / -xdev \( -path /tmp -o -path /var/log -o -path /var/cache -o -path /var/lib/apt \
  -o -name "*-old" \) -prune -o -print | sort'
# The .deb reaches the root through its writable layer.
mkdir -p "$work/upper/tmp" && cp "$deb" "$work/upper/tmp/$(basename "$deb")"
in_root "$layer:$base" "$work/upper" "
  $list_files >/tmp/before
  apt-get -qq install -y --no-install-recommends /tmp/$(basename "$deb") >/tmp/install.log 2>&1 || { cat /tmp/install.log; exit 1; }
  command -v lumivarre >/tmp/path
  dpkg -L lumivarre >/tmp/files
  ldd /usr/bin/lumivarre /usr/lib/lumivarre/lumivarre-dialog.so >/tmp/ldd
  cd /tmp && HOME=/tmp XDG_CACHE_HOME=/tmp/cache SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -k 5 300 lumivarre $shot_args --output /tmp/shot.png >/tmp/shot.log 2>&1 || cat /tmp/shot.log
  apt-get -qq purge -y lumivarre >/tmp/purge.log 2>&1 || { cat /tmp/purge.log; exit 1; }
  $list_files >/tmp/after
" >"$work/root.log" 2>&1 || true
r=$work/upper/tmp
check "apt-get install in a clean root" sh -c "[ -s '$r/files' ] || { cat '$work/root.log'; exit 1; }"
check "the program is on the PATH" sh -c "[ \"\$(cat '$r/path')\" = /usr/bin/lumivarre ]"
installed_files() {
  for f in /usr/bin/lumivarre /usr/lib/lumivarre/lumivarre-dialog.so /usr/share/lumivarre/data.pak \
      /usr/share/applications/lumivarre.desktop /usr/share/icons/hicolor/256x256/apps/lumivarre.png \
      /usr/share/icons/hicolor/16x16/apps/lumivarre.png /usr/share/man/man1/lumivarre.1.gz \
      /usr/share/bash-completion/completions/lumivarre; do
    grep -qx "$f" "$r/files" || { echo "not installed: $f"; return 1; }
  done
  ls "$x"/usr/share/metainfo/*.metainfo.xml >/dev/null
  ! grep 'not found' "$r/ldd"
}
check "the package installs what it should, with every library found" installed_files
check "the installed program's screenshot is the build's, byte for byte" \
  sh -c "cmp '$r/shot.png' '$work/build-shot.png' || cat '$work/root.log'"
check "apt-get purge leaves nothing behind" \
  sh -c "[ -s '$r/before' ] && [ -s '$r/after' ] && diff '$r/before' '$r/after'"

echo "package test: $((checks - failures)) passed, $failures failed ($(( $(date +%s) - started )) s)"
[ "$failures" = 0 ]
