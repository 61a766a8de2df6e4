#!/bin/sh
# Installs the build into a fresh prefix with cmake --install --strip, as the README says, and
# checks that exactly the expected files are there, that the program has no debug information or
# symbol table left, that the installed README's links work, and that the installed program runs:
# on the installed sample named by PIRSUT and by /F it writes what the program in the build tree
# writes, and with no schedule file beside it it reports the missing file. Then uninstalls as the
# README says, by removing the files that install_manifest.txt lists, and checks that nothing is
# left.
#
# cmake --install rewrites BUILD_DIR/install_manifest.txt: a manifest that was there before, from
# a real installation, is put back at the end.
#   check_install.sh CMAKE BUILD_DIR BUILT_PROGRAM
set -eu
. "$(dirname "$0")/lib.sh"
export LC_ALL=C  # the listings are Shift_JIS bytes: compare and search them as bytes
cmake=$1
build=$2
built=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/pirsut-install-XXXXXX")
prefix=$work/prefix
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then cp -p "$manifest" "$work/manifest.saved"; fi
restore() {
  if [ -f "$work/manifest.saved" ]; then
    cp -p "$work/manifest.saved" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$work"
}
trap restore EXIT
fail() {
  echo "FAIL $*"
  exit 1
}

"$cmake" --install "$build" --prefix "$prefix" --strip >"$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install --strip"
}

(cd "$prefix" && find . -type f | sort) >"$work/files"
cat >"$work/expected" <<'LIST'
./bin/pirsut
./share/bash-completion/completions/pirsut
./share/doc/pirsut/LICENSE
./share/doc/pirsut/README.md
./share/doc/pirsut/docs/holidays.png
./share/doc/pirsut/docs/month.png
./share/doc/pirsut/docs/screenshot.png
./share/doc/pirsut/examples/Welmar.dat
./share/fish/vendor_completions.d/pirsut.fish
./share/man/man1/pirsut.1
./share/zsh/vendor-completions/_pirsut
LIST
diff -u "$work/expected" "$work/files" || fail "the installed files differ from the list"
[ -x "$prefix/bin/pirsut" ] || fail "bin/pirsut is not executable"
echo "ok   cmake --install gives the program, its manual page, the README and its picture," \
  "the licence, the sample and the completions"

if command -v readelf >/dev/null 2>&1; then
  sections=$(readelf -S -W "$prefix/bin/pirsut") || fail "readelf -S bin/pirsut"
  ! echo "$sections" | grep -E '[[:space:]]\.(debug_[a-z_]+|symtab)[[:space:]]' ||
    fail "bin/pirsut keeps these sections after cmake --install --strip"
  echo "ok   bin/pirsut has no debug information and no symbol table"
elif [ "${CI:-}" = true ]; then
  fail "readelf is not installed (package binutils): the stripped program is not checked"
else
  echo "note readelf is not installed (package binutils): the stripped program is not checked"
fi

readme_links "$prefix/share/doc/pirsut"

sample=$prefix/share/doc/pirsut/examples/Welmar.dat
# 1 January and the day after: the sample has entries on both.
env -i PATH="$PATH" LC_ALL=C PIRSUT="$sample" "$built" /M /D01/01 /E1 >"$work/expected.out" ||
  fail "the built program on the sample"
grep -q "$(printf '\214\263\223\372')" "$work/expected.out" ||  # 元日, the entry of 1 January
  fail "the sample's entry of 1 January is not in the listing"

cd "$work"  # no Welmar.dat here, nor beside the installed program
for how in PIRSUT /F; do
  if [ "$how" = PIRSUT ]; then
    env -i PATH="$PATH" LC_ALL=C PIRSUT="$sample" "$prefix/bin/pirsut" /M /D01/01 /E1 \
      >"$work/installed.out" || fail "the installed program with PIRSUT: status $?"
  else
    env -i PATH="$PATH" LC_ALL=C "$prefix/bin/pirsut" /M /D01/01 /E1 "/F$sample" \
      >"$work/installed.out" || fail "the installed program with /F: status $?"
  fi
  cmp "$work/expected.out" "$work/installed.out" ||
    fail "the installed program with $how writes another listing"
  echo "ok   the installed program lists the installed sample named by $how"
done

status=0
env -i PATH="$PATH" LC_ALL=C "$prefix/bin/pirsut" /M >"$work/missing.out" || status=$?
[ "$status" -eq 1 ] || fail "the installed program without a schedule file: status $status"
grep -q "$(printf '\203\164\203\100\203\103\203\213')" "$work/missing.out" ||  # ファイル
  fail "the installed program without a schedule file does not report it"
echo "ok   the installed program without a schedule file reports it (status 1)"

sort "$manifest" >"$work/manifest"
(cd "$prefix" && find . -type f | sed "s|^\.|$prefix|" | sort) >"$work/paths"
diff -u "$work/paths" "$work/manifest" || fail "install_manifest.txt does not list the installed files"
tr '\n' '\0' <"$manifest" | xargs -0 rm -f
left=$(find "$prefix" -type f)
[ -z "$left" ] || fail "files left after removing those of install_manifest.txt: $left"
echo "ok   removing the files of install_manifest.txt uninstalls"
