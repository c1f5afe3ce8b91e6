#!/bin/sh
# The browser build in headless Chromium (Debian's), driven by puppeteer-core
# (npm, the version of package-lock.json): see web_test.mjs for the cases.
# Usage: sh run.sh WEB_FOLDER LINUX_BUILD   (the folder make web fills, and
# the Linux build whose program the error texts are compared with)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
web=$(cd "$1" && pwd)
host=$(cd "$2" && pwd)
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "web-test: chromium is not installed (make web installs it)" >&2; exit 1; }
# The lockfile's versions exactly, only when they are not there yet.
if ! (cd "$here" && npm ls --depth=0 >/dev/null 2>&1); then
    (cd "$here" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
fi
export LUMIVARRE_WEB="$web" LUMIVARRE_BIN="$host/lumivarre" LUMIVARRE_SOURCE="$here/../.." CHROMIUM="$chromium"
. "$here/../support/run_limited.sh"
run_limited 1500 node "$here/web_test.mjs"
