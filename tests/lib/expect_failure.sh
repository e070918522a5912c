# Sourced by the shell tests of runs that must fail with a given message.
# expect NAME WANT COMMAND...: runs COMMAND, its standard output and error
# kept in NAME.out and NAME.err in the current folder; it passes when the
# command fails with WANT in its standard error, else it says why and sets
# failed=1.
expect() {
  local name=$1 want=$2; shift 2
  "$@" > "$name.out" 2> "$name.err"
  local rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "FAIL $name: the run succeeded"; cat "$name.out"; failed=1
  elif ! grep -qF -- "$want" "$name.err"; then
    echo "FAIL $name (exit $rc): the error does not contain '$want':"; cat "$name.err"; failed=1
  else
    echo "ok   $name: $(head -c 200 "$name.err")"
  fi
}
