# Sourced by the CI scripts: under `set -e` a failing command otherwise ends a script without a
# word, so every failure names the command, where it stood and its status.
set -E
trap 'status=$?; echo "FAILED (status $status): ${BASH_SOURCE[0]}:$LINENO: $BASH_COMMAND" >&2' ERR
