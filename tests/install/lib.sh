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

# readme_links DOCDIR: fails when a relative link or picture of DOCDIR/README.md names a file
# that is not there, so that the installed README shows what the one in the sources does.
readme_links() {
  links=$(grep -o '](\([^)]*\))' "$1/README.md" | sed 's/^](//; s/)$//; s/#.*//' |
    grep -v -e '^$' -e '://' -e '^mailto:' | sort -u)
  [ -n "$links" ] || { echo "FAIL no relative link in $1/README.md"; exit 1; }
  for link in $links; do
    [ -f "$1/$link" ] || { echo "FAIL the README links $link, which is not installed"; exit 1; }
  done
  echo "ok   the README's links are installed beside it:" $links
}
