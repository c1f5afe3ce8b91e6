#!/bin/sh
# The tests of the render recipes in deploy/, one after another (each starts
# and stops daemons of its own), with the time each took. Exit 1 if any failed.
# Usage: sh run.sh BIN DATA
set -u
here=$(cd "$(dirname "$0")" && pwd)
passed=0
failed=0
run() {
    name=$1
    shift
    start=$(date +%s)
    if "$@"; then passed=$((passed + 1)); verdict=passed; else failed=$((failed + 1)); verdict=FAILED; fi
    echo "deploy test $name $verdict in $(($(date +%s) - start)) s"
}
run kubernetes /usr/bin/python3 "$here/check_kubernetes.py" "$here"/../../deploy/kubernetes/*.yaml
run ssh sh "$here/ssh.sh" "$1" "$2"
run slurm sh "$here/slurm.sh" "$1" "$2"
echo "deploy: $passed passed, $failed failed"
[ "$failed" = 0 ]
