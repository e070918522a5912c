#!/usr/bin/env bash
# Runs a command on the fixture's display; it fails when the command does,
# or when its standard error holds a toolkit assertion or a GTK critical.
state=$1; shift
source "$(dirname "$0")/display_env.sh" "$state"
source "$(dirname "$0")/toolkit_complaints.sh"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
"$@" 2> >(tee "$errors" >&2)
rc=$?
wait
toolkit_complaints "$errors" || exit 1
exit $rc
