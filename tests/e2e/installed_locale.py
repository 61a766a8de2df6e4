#!/usr/bin/env python3
"""A locale whose name tells no character set is looked up among the installed ones.

Compiles ja_JP with the EUC-JP character map into a folder of its own (localedef, LOCPATH) and
lists the sample schedule with LANG=ja_JP: the output must be the one that LANG=ja_JP.eucJP gives
(a name that tells EUC-JP, decided without loading the locale), and not the C locale's. Skipped
(77) where localedef or the locale's sources (Debian's package locales) are missing; under
CI=true it fails instead.

  installed_locale.py --program PIRSUT_E2E --sample Welmar.dat
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def run(program, sample, lang, locpath):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": lang, "LOCPATH": locpath,
           "PIRSUT": sample, "PIRSUT_TEST_TODAY": "2026-12-20"}
    result = subprocess.run([program, "/M", "/E30"], env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, check=False)
    if result.returncode != 0 or result.stderr:
        sys.exit(f"installed_locale.py: LANG={lang}: status {result.returncode}, "
                 f"{result.stderr!r}")
    return result.stdout


def skip(reason):
    if os.environ.get("CI") == "true":
        sys.exit(f"installed_locale.py: {reason} (CI=true: no skipping)")
    print(f"skip: {reason}")
    return 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--sample", required=True)
    args = parser.parse_args()
    if shutil.which("localedef") is None or not os.path.exists("/usr/share/i18n/locales/ja_JP"):
        return skip("no localedef, or no sources of the locale ja_JP")
    with tempfile.TemporaryDirectory() as folder:
        made = subprocess.run(["localedef", "-i", "ja_JP", "-f", "EUC-JP",
                               os.path.join(folder, "ja_JP")], capture_output=True, check=False)
        if not os.path.exists(os.path.join(folder, "ja_JP", "LC_CTYPE")):
            return skip(f"localedef made no locale: {made.stderr.decode(errors='replace')}")
        installed = run(args.program, args.sample, "ja_JP", folder)
        named = run(args.program, args.sample, "ja_JP.eucJP", folder)
        c_locale = run(args.program, args.sample, "C", folder)
    if installed != named:
        sys.exit("installed_locale.py: LANG=ja_JP, installed as EUC-JP, does not list as "
                 "LANG=ja_JP.eucJP")
    if installed == c_locale:
        sys.exit("installed_locale.py: LANG=ja_JP lists as the C locale")
    print("ok   LANG=ja_JP, installed as EUC-JP, lists in EUC-JP")
    return 0


if __name__ == "__main__":
    sys.exit(main())
