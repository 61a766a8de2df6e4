# Sourced by the checks here.

# skip REASON...: prints the reason and exits 77, which ctest counts as skipped. Under CI=true a
# skip is a failure (status 1): there it can only mean that CI did not install what is needed.
skip() {
  echo "$*"
  if [ "${CI:-}" = true ]; then
    echo "FAIL CI=true: a check that cannot run fails the run"
    exit 1
  fi
  exit 77
}

