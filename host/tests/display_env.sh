# Sourced by the test runners: puts the fixture's display into the
# environment, with the settings every GUI test runs under.
state=$1
if [ ! -f "$state" ]; then
  echo "no X display: the display fixture did not run ($state missing)" >&2
  exit 1
fi
# shellcheck disable=SC1090
source "$state"
export DISPLAY
export GSETTINGS_BACKEND=memory
export NO_AT_BRIDGE=1
