# The checks' one comparison, sourced by each check of a script: `expect WHAT EXPECTED ACTUAL` prints both texts
# when they differ and sets `status` to 1; a check ends with `exit "$status"`.
status=0
expect() {
  local what=$1 expected=$2 actual=$3
  if [ "$actual" != "$expected" ]; then
    printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$what" "$expected" "$actual"
    status=1
  fi
}
