# A time limit for every program a shell test runs. Sourced by the tests'
# scripts (tests/*.sh, tools/windows/wine_tests.sh); needs setsid and pgrep
# (util-linux, procps), and gdb for the stacks.
#
# run_limited SECONDS COMMAND [ARGS...]
#   runs COMMAND in a process group of its own and returns its exit code; one
#   still running after SECONDS is stopped with everything it started (a
#   child stuck before its exec, a box's child, Wine's programs), after the
#   stacks of the group's processes have gone to stderr, and 124 returned.

run_limited() {
  _limit=$1
  shift
  # Started in the background by a shell without job control, the command is
  # no group leader, so setsid makes it one without forking: its pid is its group.
  setsid "$@" &
  _pid=$!
  _deadline=$(( $(date +%s) + _limit ))
  # Running until ps says it is gone or a zombie (not reaped yet).
  while case $(ps -o stat= -p "$_pid" 2>/dev/null) in "" | Z*) false ;; *) true ;; esac; do
    if [ "$(date +%s)" -ge "$_deadline" ]; then
      {
        echo "still running after $_limit s: $*; stopped with its children (their stacks follow)"
        for _p in $(pgrep -g "$_pid"); do
          echo "--- process $_p: $(tr '\0' ' ' </proc/"$_p"/cmdline 2>/dev/null)"
          command -v gdb >/dev/null 2>&1 &&
            gdb -p "$_p" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' | head -n 80
        done
      } >&2
      kill -KILL -- "-$_pid" 2>/dev/null
      wait "$_pid" 2>/dev/null
      return 124
    fi
    sleep 0.2
  done
  wait "$_pid"
}
