#!/bin/sh
# deploy/parallel/render-ssh.sh against an sshd on 127.0.0.1 (a port of its
# own, a throwaway host key and login key, a configuration in a temporary
# folder), reached as two hosts. The hosts' folder is the local folder the
# pieces come back to, as with a shared home: nothing may be deleted there.
# The joined video holds every frame and the whole range's sound.
# Usage: sh ssh.sh BIN DATA   (root or not; sshd, rsync, GNU parallel installed)
set -u
here=$(cd "$(dirname "$0")" && pwd)
BIN=$(realpath "$1")
DATA=$(realpath "$2")
. "$here/lib.sh"
SSHD=/usr/sbin/sshd
[ -x "$SSHD" ] || fail "sshd is not installed (the openssh-server package)"
command -v rsync >/dev/null || fail "rsync is not installed"

tmp=$(mktemp -d /tmp/lumivarre-ssh.XXXXXX)
sshd_pid=
stop() {
    [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null && wait "$sshd_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP

port=$(free_port)
ssh-keygen -q -t ed25519 -N '' -f "$tmp/host_key" || fail "ssh-keygen"
ssh-keygen -q -t ed25519 -N '' -f "$tmp/login_key" || fail "ssh-keygen"
cp "$tmp/login_key.pub" "$tmp/authorized_keys"
chmod 600 "$tmp/authorized_keys"
cat >"$tmp/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $tmp/host_key
PidFile $tmp/sshd.pid
AuthorizedKeysFile $tmp/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
MaxStartups 50
EOF
echo "[127.0.0.1]:$port $(cat "$tmp/host_key.pub")" >"$tmp/known_hosts"
cat >"$tmp/ssh_config" <<EOF
Host render1 render2
    HostName 127.0.0.1
    Port $port
    User $(id -un)
    IdentityFile $tmp/login_key
    IdentitiesOnly yes
    UserKnownHostsFile $tmp/known_hosts
    StrictHostKeyChecking yes
    BatchMode yes
EOF
# sshd wants its privilege separation folder, which the packaged service makes.
[ -d /run/sshd ] || mkdir -p /run/sshd
"$SSHD" -D -e -f "$tmp/sshd_config" 2>"$tmp/sshd.log" &
sshd_pid=$!
wait_for "ssh -F '$tmp/ssh_config' render1 true" 20 || { cat "$tmp/sshd.log"; fail "sshd on 127.0.0.1:$port did not let the test in"; }

mkdir "$tmp/work"
cd "$tmp/work" || exit 1
render_unsplit "$tmp/whole.mkv"
# shellcheck disable=SC2086
PARALLEL_SSH="ssh -F $tmp/ssh_config" REMOTE_DIR="$tmp/work/show.mkv.pieces" PIECES=4 \
    LUMIVARRE="$BIN" LUMIVARRE_DATA="$DATA" \
    sh "$here/../../deploy/parallel/render-ssh.sh" 1/render1,1/render2 show.mkv $RANGE_OPTIONS >log 2>&1 ||
    { cat log; fail "render-ssh.sh failed"; }
check_joined show.mkv "$tmp/whole.mkv"
for k in 1 2 3 4; do
    [ -s "show.mkv.pieces/part-$k.mkv" ] || fail "piece $k is gone from the folder it came back to"
done
echo "ssh: 4 pieces rendered over ssh, brought back, kept and joined"
