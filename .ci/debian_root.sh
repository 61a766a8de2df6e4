#!/usr/bin/env bash
# The Debian package as Debian builds it: in a clean Debian 12 root made with debootstrap, with
# nothing in it but the Build-Depends of debian/control (apt-get build-dep on the .dsc), built
# with dpkg-buildpackage and its tests; then lintian on the .changes and the autopkgtest (with
# the null runner, inside that root); the package installed there and run. A second build in
# another folder, later and without the tests, must give the same bytes. Each stage prints its
# time. Nothing is kept from an earlier run: the root is made anew every time.
#   .ci/debian_root.sh BUILD_FOLDER   (JOBS: the parallel jobs of the builds, by default nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
source_tree=$PWD
out=$(realpath -m "$1")
root=$out/root
suite=bookworm
jobs=${JOBS:-$(nproc)}
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8

stage_start=$SECONDS
stage() {  # stage NAME: ends the stage before with its time, and names the next
  local now=$SECONDS
  [ -z "${stage_name:-}" ] || printf '   %s: %d s\n' "$stage_name" $((now - stage_start))
  stage_name=$1
  stage_start=$now
  [ -z "$1" ] || echo "-- $1"
}

# The Debian mirror of this machine's own apt set-up: the first source of the suite in
# sources.list or in a deb822 .sources file.
mirror() {
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed 's/\[[^]]*\]//' | awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2 }'
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk -v suite="$suite" 'BEGIN { RS = "" }
        { uris = ""; ok = 0
          n = split($0, lines, "\n")
          for (i = 1; i <= n; i++) {
            if (lines[i] ~ /^URIs:/) { split(lines[i], f, " "); uris = f[2] }
            if (lines[i] ~ /^Suites:/) {
              m = split(lines[i], s, " ")
              for (j = 2; j <= m; j++) if (s[j] == suite) ok = 1
            }
          }
          if (ok && uris != "") print uris }'
  } | head -n 1
}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" 2>/dev/null || true; done
  mounted=()
}
trap unmount_all EXIT
bind() {  # bind FROM TO: mounts FROM on TO inside the root, taken away again at the end
  mount --bind "$1" "$root$2"
  mounted+=("$root$2")
}
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive CI="${CI:-}" TERM="${TERM:-xterm}" "$@"; }

stage "debootstrap $suite"
url=$(mirror)
[ -n "$url" ] || { echo "no $suite source in this machine's apt set-up" >&2; exit 1; }
echo "   mirror $url"
# A run that was killed may have left its mounts: they go before the old root does, and the
# removal never crosses into another file system.
awk -v root="$root/" 'index($2, root) == 1 { print $2 }' /proc/self/mounts | sort -r |
  while read -r point; do umount -l "$point"; done
rm -rf --one-file-system "$out"
mkdir -p "$out"
# A mirror that answers badly once is tried again, with a fresh root each time.
for attempt in 1 2 3; do
  if debootstrap --variant=minbase "$suite" "$root" "$url" </dev/null >"$out/debootstrap.log" 2>&1
  then
    break
  fi
  tail -n 20 "$out/debootstrap.log" >&2
  [ "$attempt" -lt 3 ] || { echo "debootstrap failed three times" >&2; exit 1; }
  echo "   debootstrap failed (attempt $attempt); again" >&2
  rm -rf --one-file-system "$root"
  sleep 10
done
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
bind /proc /proc
bind /sys /sys
bind /dev /dev
bind /dev/pts /dev/pts

stage "the source package"
mkdir -p "$out/source/pirsut"
git -C "$source_tree" ls-files -z | xargs -0 -I{} sh -c '[ -e "$1" ] && printf "%s\0" "$1"' sh {} |
  tar -C "$source_tree" --null -T - -cf - | tar -C "$out/source/pirsut" -xf -
(cd "$out/source" && dpkg-source -b pirsut >"$out/source.log" 2>&1) ||
  { cat "$out/source.log"; exit 1; }
dsc=$(cd "$out/source" && ls pirsut_*.dsc)
mkdir -p "$root/build/first" "$root/build/second/elsewhere"
cp "$out/source/${dsc%.dsc}".* "$root/build/first/"
cp "$out/source/${dsc%.dsc}".* "$root/build/second/elsewhere/"

stage "the Build-Depends, and nothing else"
in_root apt-get update -q >"$out/apt.log" 2>&1 || { cat "$out/apt.log"; exit 1; }
in_root apt-get build-dep -y -q --no-install-recommends "/build/first/$dsc" >>"$out/apt.log" 2>&1 ||
  { tail -n 40 "$out/apt.log"; exit 1; }
echo "   $(in_root dpkg-query -W -f '${Package}\n' | wc -l) packages in the root"

stage "dpkg-buildpackage -us -uc, with the tests"
in_root sh -c "cd /build/first && dpkg-source -x $dsc pirsut >/dev/null &&
  cd pirsut && DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc" \
  >"$out/build.log" 2>&1 || { tail -n 80 "$out/build.log"; exit 1; }
grep -E '^(100% tests passed|[0-9]+% tests passed)' "$out/build.log" | sed 's/^/   /'

stage "a second build elsewhere, later, without the tests"
in_root sh -c "cd /build/second/elsewhere && dpkg-source -x $dsc pirsut-copy >/dev/null &&
  cd pirsut-copy && umask 002 && TZ=Asia/Tokyo DEB_BUILD_OPTIONS='nocheck parallel=$jobs' \
  dpkg-buildpackage -us -uc -b" >"$out/build-second.log" 2>&1 ||
  { tail -n 60 "$out/build-second.log"; exit 1; }
for deb in "$root"/build/first/*.deb; do
  cmp "$deb" "$root/build/second/elsewhere/$(basename "$deb")"
  echo "   the same bytes: $(basename "$deb")"
done

stage "lintian, hardening-check and autopkgtest in the root"
in_root apt-get install -y -q --no-install-recommends lintian autopkgtest devscripts \
  >>"$out/apt.log" 2>&1 || { tail -n 40 "$out/apt.log"; exit 1; }
status=0
in_root sh -c 'cd /build/first && lintian --fail-on error,warning --display-info --pedantic \
  --tag-display-limit 0 pirsut_*.changes' >"$out/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$out/lintian.log" | sed 's/^/   /' || true
[ "$status" -eq 0 ] || { echo "lintian --fail-on error,warning: status $status" >&2; exit 1; }
! grep -q '^[EWIP]: pirsut[^:]*: hardening-' "$out/lintian.log" ||
  { echo "lintian names a hardening tag" >&2; exit 1; }
echo "   lintian --fail-on error,warning accepts the source and the binary package"
in_root sh -c 'cd /build/first && mkdir -p x && dpkg-deb -x pirsut_*_*.deb x &&
  hardening-check --nocfprotection x/usr/bin/pirsut' >"$out/hardening.log" 2>&1 ||
  { cat "$out/hardening.log"; exit 1; }
sed 's/^/   /' "$out/hardening.log"
in_root sh -c 'cd /build/first && autopkgtest pirsut_*_*.deb pirsut_*.dsc -- null' \
  >"$out/autopkgtest.log" 2>&1 || { tail -n 40 "$out/autopkgtest.log"; exit 1; }
grep -E '^sample +[A-Z]+' "$out/autopkgtest.log" | sort -u | sed 's/^/   /'

stage "installed and run in the root"
in_root sh -c 'apt-get install -y -q /build/first/pirsut_*_*.deb' >>"$out/apt.log" 2>&1 ||
  { tail -n 40 "$out/apt.log"; exit 1; }
in_root pirsut /M /E3 /F/usr/share/doc/pirsut/examples/Welmar.dat >"$out/run.out"
[ -s "$out/run.out" ] || { echo "the installed pirsut wrote nothing" >&2; exit 1; }
in_root pirsut --check /F/usr/share/doc/pirsut/examples/Welmar.dat >/dev/null
status=0
in_root pirsut /M >/dev/null 2>"$out/missing.err" || status=$?
[ "$status" -eq 1 ] && grep -q '/root/.local/share/pirsut/Welmar.dat' "$out/missing.err" ||
  { echo "the installed pirsut without a schedule: status $status, $(cat "$out/missing.err")" >&2
    exit 1; }
echo "   /usr/bin/pirsut lists and checks the sample; without one it names $(sed 's/.*nor //; s/:.*//' "$out/missing.err")"
stage ""
unmount_all
