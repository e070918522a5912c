#!/usr/bin/env bash
# Runs a command on the fixture's display.
state=$1; shift
source "$(dirname "$0")/display_env.sh" "$state"
exec "$@"
