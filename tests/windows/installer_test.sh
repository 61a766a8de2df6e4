#!/bin/sh
# The Windows downloads under Wine, in a Wine prefix of their own: the zip that cpack makes holds
# exactly the program, the README, the licence and the sample, and its program runs; the
# installer, run silently (/S), puts its files in the user's programs folder, that folder on the
# user's PATH and an entry in the list of installed programs; pirsut then runs by its name from
# a new console, and with no name given opens the user's own %APPDATA%\Pirsut\Welmar.dat; the
# uninstaller (/S) takes away every file and registry entry the installer made, and leaves the
# user's own schedule alone. Then the user's Path as a long one is: none at all, and 1,000, 1,469
# and 32,000 characters with %VAR% entries and Japanese names; each install adds exactly one
# entry at its end, and each uninstall gives the value back byte for byte. Last, an install into
# a folder of the user's choice (/D=), a second install over it, an install into yet another
# folder, which takes the first one's place, and its uninstall, which leaves nothing behind.
# Exits 77 (skipped) without Wine; under CI=true that fails.
#   installer_test.sh CPACK BUILD_DIR INSTALLER USER_PATH_TOOL
set -eu
. "$(dirname "$0")/../install/lib.sh"
export LC_ALL=C
cpack=$1
build=$2
installer=$3
user_path=$4
source=$(cd "$(dirname "$0")/../.." && pwd)

for tool in wine wineserver unzip strings; do
  command -v "$tool" >/dev/null 2>&1 ||
    skip "$tool is not installed (packages wine, wine64, unzip): the downloads are not tested"
done
[ -f "$installer" ] || skip "no installer was built (package nsis): $installer"

work=$(mktemp -d "${TMPDIR:-/tmp}/pirsut-installer-XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# cmd looks for a program in the current folder before PATH: here there is none.
cd "$work"
# Text as it is: the names hold backslashes, which the echo of some shells reads as escapes.
say() { printf '%s\n' "$*"; }
fail() {
  say "FAIL $*"
  exit 1
}
# A command of the Wine prefix, its output with the line ends of Unix.
win() {
  status=0
  wine "$@" </dev/null >"$work/win.out" || status=$?
  tr -d '\r' <"$work/win.out"
  return "$status"
}

"$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$work/zip" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "cpack -G ZIP"
}
version=$(sed -n 's/^project(pirsut VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
zip=$work/zip/pirsut-$version-win64.zip
[ -f "$zip" ] || fail "cpack made no $(basename "$zip"): $(ls "$work/zip")"
unzip -Z1 "$zip" | grep -v '/$' | sort >"$work/zip.files"
# The README's pictures: every one in docs/.
pictures=$(cd "$source" && ls docs/*.png)
printf '%s\n' LICENSE.txt README.md $pictures examples/Welmar.dat pirsut.exe | sort \
  >"$work/zip.expected"
diff -u "$work/zip.expected" "$work/zip.files" || fail "the zip's files differ from the list"
unzip -q "$zip" -d "$work/unzipped"
cmp "$work/unzipped/examples/Welmar.dat" "$source/sample/Welmar.dat" || fail "the zip's sample"
cmp "$work/unzipped/LICENSE.txt" "$source/LICENSE" || fail "the zip's licence"
grep -o '](docs/[^)]*)' "$work/unzipped/README.md" | sed 's/^](//; s/)$//' | while read -r link; do
  [ -f "$work/unzipped/$link" ] || fail "the zip's README links $link, which it lacks"
done
say "ok   $(basename "$zip") holds pirsut.exe, README.md with its pictures, LICENSE.txt and" \
  "examples/Welmar.dat"

# The version resource that Properties, Details shows: its names and values, in UTF-16.
strings -el "$work/unzipped/pirsut.exe" >"$work/resource.strings"
for text in ProductName Pirsut FileVersion ProductVersion "$version" FileDescription \
            "Pirsut, a personal schedule viewer" LegalCopyright "Copyright (c) 2026"; do
  grep -qF "$text" "$work/resource.strings" || fail "the zip's pirsut.exe has no $text"
done
# The icon: each image of the .ico goes into the program as it is.
/usr/bin/python3 - "$work/unzipped/pirsut.exe" "$source/packaging/windows/pirsut.ico" <<'EOF' ||
import struct, sys
program = open(sys.argv[1], "rb").read()
icon = open(sys.argv[2], "rb").read()
count = struct.unpack_from("<H", icon, 4)[0]
for i in range(count):
    size, offset = struct.unpack_from("<II", icon, 6 + 16 * i + 8)
    if icon[offset:offset + size] not in program:
        sys.exit("image %d of the icon is not in the program" % i)
EOF
  fail "the zip's pirsut.exe lacks its icon"
say "ok   the zip's pirsut.exe carries its version resource and its icon"

wine wineboot -i >"$work/wineboot.log" 2>&1 </dev/null || fail "wineboot -i"
wineserver -w
win "$work/unzipped/pirsut.exe" /M /D01/01 /E1 "/F$(winepath -w "$work/unzipped/examples/Welmar.dat")" \
  >"$work/zip.out" || fail "the zip's pirsut.exe on its sample: status $?"
grep -q "$(printf '\214\263\223\372')" "$work/zip.out" ||  # 元日, the entry of 1 January
  fail "the zip's pirsut.exe does not list the sample's entry of 1 January"
say "ok   the zip's pirsut.exe lists its sample"

# The zip unpacked into a folder with a Japanese name and a blank, its pirsut.exe run from a
# console in that folder as the README says, before the user has a schedule of their own: the
# cause points at the example, and /F with its name lists it.
japanese="$work/予定表 ダウンロード"
unzip -q "$zip" -d "$japanese"
first=0
(cd "$japanese" &&
  LC_ALL=C.UTF-8 wine cmd /c "pirsut.exe /M" </dev/null >"$work/first.out" 2>"$work/first.err") ||
  first=$?
[ "$first" -eq 1 ] || fail "the zip's first run: status $first"
example="$(LC_ALL=C.UTF-8 winepath -w "$japanese")\\examples\\Welmar.dat"
hint=" (an example: $example), or name it with set PIRSUT=FILE in cmd, "
iconv -f CP932 -t UTF-8 "$work/first.err" | tr -d '\r' >"$work/first.cause" ||
  fail "the zip's first run: standard error is not Shift_JIS"
grep -qF "$hint" "$work/first.cause" ||
  fail "the zip's first run does not point at the example: $(cat "$work/first.cause")"
# Its words as cmd hands them to the program: the quoted one whole.
(cd "$japanese" && LC_ALL=C.UTF-8 win ./pirsut.exe /M /D01/01 /E1 "/F$example") \
  >"$work/example.out" ||
  fail "the example the cause names: status $?"
cmp "$work/zip.out" "$work/example.out" || fail "the example the cause names lists otherwise"
say "ok   the zip in a folder with a Japanese name: the first run points at the example, which" \
  "lists"

# What there is before the installer, to compare with what is left after the uninstaller. The
# user's Temp folder is left out: the uninstaller runs from a copy of itself there, so that it can
# delete uninstall.exe, and that copy is the Temp folder's to lose.
users=$WINEPREFIX/drive_c/users
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pirsut'
snapshot() {
  (cd "$users" && find . -path './*/Temp/*' -prune -o -print | sort) >"$1.files"
  win reg query 'HKCU\Environment' >"$1.environment"
  if win reg query "$key" >/dev/null 2>&1; then say "$key"; else say "no $key"; fi >"$1.uninstall"
}
# A user's PATH with a folder of their own in it already, which must stay as it is.
win reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\tools' /f >/dev/null ||
  fail "reg add HKCU\Environment Path"
snapshot "$work/before"

wine "$installer" /S </dev/null || fail "the installer /S: status $?"
wineserver -w
local_appdata=$(win cmd /c 'echo %LOCALAPPDATA%')
appdata=$(win cmd /c 'echo %APPDATA%')
folder="$local_appdata\\Programs\\Pirsut"
unix_folder=$(winepath -u "$folder")
(cd "$unix_folder" && find . -type f | sort) >"$work/installed.files"
printf './%s\n' LICENSE.txt README.md $pictures examples/Welmar.dat pirsut.exe uninstall.exe |
  sort >"$work/installed.expected"
diff -u "$work/installed.expected" "$work/installed.files" ||
  fail "the installed files in $folder differ from the list"
say "ok   the installer puts pirsut.exe, README.md, its pictures, LICENSE.txt," \
  "examples\\Welmar.dat and uninstall.exe in $folder"

path=$(win reg query 'HKCU\Environment' /v Path | sed -n 's/^ *Path *REG_EXPAND_SZ *//p')
[ "$path" = "C:\tools;$folder" ] || fail "the user's PATH is '$path', not theirs and the folder"
say "ok   the user's PATH holds C:\tools, then $folder"
entry=$(win reg query "$key") || fail "no entry $key"
say "$entry" | tr -s ' ' >"$work/entry"
grep -qx ' EstimatedSize REG_DWORD 0x[0-9a-f]*[1-9a-f][0-9a-f]*' "$work/entry" ||
  fail "the entry in the installed programs has no size: $(cat "$work/entry")"
for value in "DisplayName REG_SZ Pirsut" "DisplayVersion REG_SZ $version" \
             "Publisher REG_SZ The Pirsut developers" \
             "DisplayIcon REG_SZ $folder\\pirsut.exe" "InstallLocation REG_SZ $folder" \
             "UninstallString REG_SZ \"$folder\\uninstall.exe\"" \
             "QuietUninstallString REG_SZ \"$folder\\uninstall.exe\" /S"; do
  grep -qxF " $value" "$work/entry" || fail "the entry in the installed programs lacks $value"
done
say "ok   the list of installed programs has Pirsut $version, its publisher, size, icon and" \
  "uninstaller"

# A new console, as a user opens one: the program is found by its name on the user's PATH.
sample="$folder\\examples\\Welmar.dat"
win cmd /c "pirsut /M /D01/01 /E1 /F$sample" >"$work/by-name.out" ||
  fail "pirsut by its name in a new console: status $?"
cmp "$work/zip.out" "$work/by-name.out" || fail "pirsut by its name lists otherwise"
say "ok   pirsut runs by its name in a new console and lists the installed sample"

none=0
win cmd /c "pirsut /M" >"$work/none.out" 2>"$work/none.err" || none=$?
[ "$none" -eq 1 ] || fail "pirsut with no schedule file: status $none"
tr -d '\r' <"$work/none.err" >"$work/none.cause"
cause="pirsut: no schedule file; put yours at $appdata\\Pirsut\\Welmar.dat (an example:"
cause="$cause $folder\\examples\\Welmar.dat), or name it with set PIRSUT=FILE in cmd,"
cause="$cause \$env:PIRSUT = \"FILE\" in PowerShell, or /FFILE (tried $folder\\Welmar.dat: "
{ grep -qF "$cause" "$work/none.cause" &&
  grep -qF "; $appdata\\Pirsut\\Welmar.dat: " "$work/none.cause"; } ||
  fail "the cause names not the user's place, the example and the places: $(cat "$work/none.cause")"
say "ok   with no schedule file the cause names the user's own place first, the example, both" \
  "ways to set PIRSUT and both places tried"
own=$(winepath -u "$appdata\\Pirsut")
mkdir -p "$own"
cp "$source/sample/Welmar.dat" "$own/Welmar.dat"
win cmd /c "pirsut /M /D01/01 /E1" >"$work/own.out" || fail "pirsut on the user's own file: $?"
cmp "$work/zip.out" "$work/own.out" || fail "pirsut does not list %APPDATA%\\Pirsut\\Welmar.dat"
say "ok   with no name given pirsut opens %APPDATA%\\Pirsut\\Welmar.dat"

wine "$unix_folder/uninstall.exe" /S </dev/null || fail "the uninstaller /S: status $?"
wineserver -w
[ -f "$own/Welmar.dat" ] || fail "the uninstaller took the user's own schedule"
rm -r "$own"
[ ! -e "$unix_folder" ] || fail "left after the uninstaller: $(cd "$unix_folder" && find .)"
snapshot "$work/after"
for part in files environment uninstall; do
  diff -u "$work/before.$part" "$work/after.$part" || fail "the uninstaller leaves $part changed"
done
say "ok   the uninstaller takes away every file, the PATH entry and the list's entry"

# The user's Path exactly as the registry holds it: its type, a line feed, its text in UTF-8.
read_path() {
  wine "$user_path" read </dev/null >"$1" || fail "reading the user's Path"
}
write_path() {
  wine "$user_path" write "$(winepath -w "$1")" </dev/null || fail "writing the user's Path"
}
# A Path of exactly $1 characters: system folders under variables, folders with blanks and with
# Japanese names, and the last one as long as it must be to make up the length.
long_path() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys
length = int(sys.argv[1])
kinds = ["%SystemRoot%\\system32\\t{:05}", "C:\\Program Files\\Tool {:05}",
         "%USERPROFILE%\\bin\\{:05}", "D:\\\u4e88\u5b9a\u8868\\\u30c7\u30fc\u30bf {:05}"]
text = ""
while len(text) < length - 40:
    entry = kinds[len(text) % 4].format(len(text))
    text = entry if not text else text + ";" + entry
text += ";C:\\" + "p" * (length - len(text) - 4)
assert len(text) == length
sys.stdout.write(text)
EOF
}
for length in none 1000 1469 32000; do
  if [ "$length" = none ]; then
    wine "$user_path" delete </dev/null || fail "deleting the user's Path"
  else
    long_path "$length" >"$work/path.$length"
    write_path "$work/path.$length"
  fi
  read_path "$work/before.path"
  wine "$installer" /S </dev/null || fail "the installer /S over a Path of $length: status $?"
  wineserver -w
  read_path "$work/installed.path"
  if [ "$length" = none ]; then
    printf 'REG_EXPAND_SZ\n%s' "$folder" >"$work/expected.path"
  else
    { cat "$work/before.path"; printf ';%s' "$folder"; } >"$work/expected.path"
  fi
  cmp "$work/expected.path" "$work/installed.path" ||
    fail "a Path of $length: after the install not the same with one entry more"
  # Wine cuts the PATH it gives a process at about 1,100 characters, wherever the registry's
  # value ends: the program is looked for by its name only on a Path that Wine keeps whole.
  if [ "$length" = none ]; then
    win cmd /c "pirsut /M /D01/01 /E1 /F$sample" >"$work/by-name.out" ||
      fail "a Path of $length: pirsut by its name: status $?"
    cmp "$work/zip.out" "$work/by-name.out" || fail "a Path of $length: pirsut by its name"
  fi
  wine "$unix_folder/uninstall.exe" /S </dev/null || fail "the uninstaller /S: status $?"
  wineserver -w
  read_path "$work/uninstalled.path"
  cmp "$work/before.path" "$work/uninstalled.path" ||
    fail "a Path of $length: after the uninstall not as it was"
  if [ "$length" = none ]; then what="no Path"; else what="a Path of $length characters"; fi
  say "ok   $what: one entry more after the install, as it was after the uninstall"
done

# A folder of the user's choice, then an install again: over the first, not beside it.
printf 'C:\\tools' >"$work/path.short"
write_path "$work/path.short"
read_path "$work/before.path"
mkdir -p "$WINEPREFIX/drive_c/Tools"
snapshot "$work/before-custom"
installed_in() {  # installed_in FOLDER: its files, Path's one entry of it, the entry's folder
  (cd "$(winepath -u "$1")" && find . -type f | sort) >"$work/installed.files"
  diff -u "$work/installed.expected" "$work/installed.files" || fail "the files in $1"
  read_path "$work/installed.path"
  printf 'REG_EXPAND_SZ\nC:\\tools;%s' "$1" >"$work/expected.path"
  cmp "$work/expected.path" "$work/installed.path" ||
    fail "Path is not C:\\tools and $1: $(tail -n +2 "$work/installed.path")"
  win reg query "$key" /v InstallLocation | grep -qF "$1" || fail "the entry does not name $1"
}
wine "$installer" /S '/D=C:\Tools\Pirsut' </dev/null || fail "the installer /S /D=: status $?"
wineserver -w
wine "$installer" /S </dev/null || fail "the installer /S again: status $?"
wineserver -w
[ ! -e "$unix_folder" ] || fail "the second install went to $folder, not over the first"
installed_in 'C:\Tools\Pirsut'
say "ok   a second install goes over the first, in the folder /D= chose"
wine "$installer" /S '/D=C:\Tools\Other' </dev/null || fail "the installer /S /D= again: $?"
wineserver -w
[ ! -e "$WINEPREFIX/drive_c/Tools/Pirsut" ] || fail "the install before stays beside the new one"
installed_in 'C:\Tools\Other'
say "ok   an install into another folder takes the place of the one before"
wine "$WINEPREFIX/drive_c/Tools/Other/uninstall.exe" /S </dev/null || fail "its uninstaller: $?"
wineserver -w
[ ! -e "$WINEPREFIX/drive_c/Tools/Other" ] || fail "left in C:\\Tools\\Other"
read_path "$work/uninstalled.path"
cmp "$work/before.path" "$work/uninstalled.path" || fail "Path after the uninstall"
snapshot "$work/after-custom"
for part in files environment uninstall; do
  diff -u "$work/before-custom.$part" "$work/after-custom.$part" ||
    fail "the uninstaller of a chosen folder leaves $part changed"
done
say "ok   its uninstaller leaves nothing behind"
