# Sourced by the test runners: toolkit_complaints FILE prints every toolkit
# assertion and every GTK or GLib critical in a standard error file and
# returns 1 when there is one. kvw must refuse whatever the toolkit would
# complain about before the toolkit sees it; the one assertion allowed is the
# test plug-in's own (user_fail_assertion), which checks that an assertion
# is logged and the program carries on.
toolkit_complaints() {
  local found
  found=$(grep -E "toolkit assertion|-CRITICAL \*\*" "$1" | grep -v "failed in user_fail_assertion")
  [ -z "$found" ] && return 0
  echo "toolkit assertions or GTK criticals in $1:"
  echo "$found"
  return 1
}
