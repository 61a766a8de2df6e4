#!/bin/sh
# Checks the Debian packages that build_package.sh built in OUT: that the two builds, in two
# folders at two times, gave the same bytes; the package's name, version (the project's),
# maintainer, description and dependencies (the C and C++ runtime only); that it holds exactly
# the program, the manual page (compressed), the README and its picture, the sample, the
# completions, the changelog, the copyright file and the lintian overrides; that the manual page
# is the one in docs/ with the project's version, the changelog's latest entry is of this version
# and maintainer, and the copyright file carries the licence of LICENSE; that hardening-check
# passes on the program and no build folder is named in it or in its debug information; and
# that the packaged program runs. Exits 77 (skipped) without the Debian tools; under CI=true that
# fails.
#   check_package.sh OUT BUILT_PROGRAM
set -eu
. "$(dirname "$0")/lib.sh"
export LC_ALL=C
out=$1
built=$2
source=$(cd "$(dirname "$0")/../.." && pwd)

for tool in dpkg-deb dpkg-parsechangelog hardening-check; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (packages dpkg, dpkg-dev, devscripts): the package is not checked"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pirsut-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL $*"
  exit 1
}

version=$(sed -n 's/^project(pirsut VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
set -- "$out"/first/pirsut_"$version"_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single pirsut_${version}_*.deb in $out/first: $*"
deb=$1
echo "ok   dpkg-buildpackage gives $(basename "$deb")"

count=0
for first in "$out"/first/*.deb; do
  second=$out/second/elsewhere/$(basename "$first")
  [ -f "$second" ] || fail "the second build made no $(basename "$first")"
  cmp "$first" "$second" || fail "$(basename "$first") differs between the two builds"
  count=$((count + 1))
done
[ "$(ls "$out"/second/elsewhere/*.deb | wc -l)" -eq "$count" ] ||
  fail "the two builds made other packages"
echo "ok   two builds in two folders at two times give the same bytes:" \
  "$(cd "$out/first" && echo *.deb)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pirsut ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project's is $version"
field Maintainer | grep -q '^[^<]*[^ <][^<]* <[^@>]*@[^>]*>$' || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description | sed -n 2p)" ] || fail "no long description"
depends=$(field Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/ //g' | sort | tr '\n' ' ')
# libgcc-s1 is the unwinder that every C++ program and libstdc++6 itself need; a program built
# with the C++ runtime inside (PIRSUT_STATIC_RUNTIME) needs the C library alone.
case "$names" in
  "libc6 libgcc-s1 libstdc++6 " | "libc6 libstdc++6 " | "libc6 ") ;;
  *) fail "Depends: $depends" ;;
esac
echo "ok   pirsut $version, its maintainer and description; depends on $depends"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $6 }' | sort >"$work/files"
cat >"$work/expected" <<'LIST'
-rw-r--r-- ./usr/share/bash-completion/completions/pirsut
-rw-r--r-- ./usr/share/doc/pirsut/README.md
-rw-r--r-- ./usr/share/doc/pirsut/changelog.gz
-rw-r--r-- ./usr/share/doc/pirsut/copyright
-rw-r--r-- ./usr/share/doc/pirsut/docs/holidays.png
-rw-r--r-- ./usr/share/doc/pirsut/docs/month.png
-rw-r--r-- ./usr/share/doc/pirsut/docs/screenshot.png
-rw-r--r-- ./usr/share/doc/pirsut/examples/Welmar.dat
-rw-r--r-- ./usr/share/fish/vendor_completions.d/pirsut.fish
-rw-r--r-- ./usr/share/lintian/overrides/pirsut
-rw-r--r-- ./usr/share/man/man1/pirsut.1.gz
-rw-r--r-- ./usr/share/zsh/vendor-completions/_pirsut
-rwxr-xr-x ./usr/bin/pirsut
LIST
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list"
echo "ok   the package holds the program, its manual page, the README and its picture, the" \
  "sample, the completions, the changelog, the copyright file and the lintian overrides"

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/pirsut
readme_links "$doc"
for completion in bash-completion/completions/pirsut zsh/vendor-completions/_pirsut \
                  fish/vendor_completions.d/pirsut.fish; do
  name=$(basename "$completion")
  [ "$name" = pirsut ] && name=pirsut.bash
  cmp "$work/root/usr/share/$completion" "$source/completions/$name" ||
    fail "usr/share/$completion is not completions/$name"
done
echo "ok   the completions are those of completions/"

# gzip -9n: no file name and no time stamp in the header (flags and time all zero), so that the
# same sources give the same package, and the best compression (extra flags 2).
for gz in "$work/root/usr/share/man/man1/pirsut.1.gz" "$doc/changelog.gz"; do
  header=$(od -An -tx1 -j3 -N6 "$gz" | tr -d ' \n')
  [ "$header" = 000000000002 ] || fail "$(basename "$gz") is not made by gzip -9n: $header"
done
echo "ok   the manual page and the changelog are compressed with gzip -9n"

# The version, and the sample where the package installs it, which the page names.
sed -e "s/@PROJECT_VERSION@/$version/g" \
  -e "s|@PIRSUT_EXAMPLE_SCHEDULE@|/usr/share/doc/pirsut/examples/Welmar.dat|g" \
  "$source/docs/pirsut.1.in" >"$work/pirsut.1"
gzip -dc "$work/root/usr/share/man/man1/pirsut.1.gz" | cmp - "$work/pirsut.1" ||
  fail "the packaged manual page is not docs/pirsut.1.in of version $version"
echo "ok   the packaged manual page is docs/pirsut.1.in of version $version"

gzip -dc "$doc/changelog.gz" >"$work/changelog"
for name in Version Maintainer; do
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S "$name")" = "$(field "$name")" ] ||
    fail "the changelog's latest $name is not the package's: $(field "$name")"
done
echo "ok   the changelog's latest entry is of $(field Version), by $(field Maintainer)"

# The copyright file's licence text, its blank first column and the " ." of its empty lines
# taken away, is the permission notice of LICENSE, and its holder the one that LICENSE names. A
# line of blanks alone would end the paragraph, and so the text, there.
awk '/^License: Expat$/ { on = 1; next }
     on && /^ \.$/ { print ""; next }
     on && /^ .*[^[:space:]]/ { print substr($0, 2); next }
     { on = 0 }' "$doc/copyright" >"$work/license.packaged"
sed -n '/^Permission /,$p' "$source/LICENSE" >"$work/license.source"
[ -s "$work/license.source" ] && cmp "$work/license.source" "$work/license.packaged" ||
  fail "the copyright file's licence is not the text of LICENSE"
holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
grep -qxF "Copyright: $holder" "$doc/copyright" || fail "the copyright file does not name $holder"
echo "ok   the copyright file carries LICENSE: $holder, Expat"

program=$work/root/usr/bin/pirsut
# Every check but the control flow protection's: Debian 12's C start files (crt1.o, crti.o) have
# no IBT and SHSTK marks, so that no program linked there has them, whatever its own flags.
hardening-check --nocfprotection "$program" >"$work/hardening.out" 2>&1 || {
  cat "$work/hardening.out"
  fail "hardening-check usr/bin/pirsut"
}
sed 's/^/     /' "$work/hardening.out"
echo "ok   hardening-check passes on usr/bin/pirsut"

# Neither the program nor its debug information (the -dbgsym package) names a folder of either
# build: Debian's flags map them away.
for dbgsym in "$out"/first/pirsut-dbgsym_*.deb; do
  [ -f "$dbgsym" ] && dpkg-deb -x "$dbgsym" "$work/root"
done
# The debug sections are compressed: the names in them are searched for in a plain copy.
find "$work/root/usr/lib/debug" -type f -name '*.debug' 2>/dev/null | while read -r debug; do
  objcopy --decompress-debug-sections "$debug" "$debug.plain"
done
for folder in "$out/first/pirsut" "$out/second/elsewhere/pirsut-copy" "$out"; do
  named=$(grep -rlaF "$folder" "$work/root" || true)
  [ -z "$named" ] || fail "these files name the build folder $folder: $named"
done
echo "ok   no build folder is named in the program or its debug information"

sample=$doc/examples/Welmar.dat
env -i PATH="$PATH" LC_ALL=C "$built" /M /D01/01 /E1 "/F$sample" >"$work/expected.out"
env -i PATH="$PATH" LC_ALL=C "$program" /M /D01/01 /E1 "/F$sample" >"$work/packaged.out" ||
  fail "the packaged program: status $?"
cmp "$work/expected.out" "$work/packaged.out" || fail "the packaged program writes another listing"
echo "ok   the packaged program lists the packaged sample"
