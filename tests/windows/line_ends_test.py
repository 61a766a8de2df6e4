#!/usr/bin/env python3
"""Line ends into a file on Windows: the listing and --check of one schedule with CR LF line ends
(as Notepad writes them), with line feeds alone, and with both mixed, in Shift_JIS and in UTF-8
with a byte-order mark, each written to a file under Wine. Every line of every output ends in
exactly one CR LF, and the outputs of one schedule in its three forms are the same.

Usage: line_ends_test.py WINE-RUN PROGRAM.exe
  WINE-RUN      the build's wrapper around Wine (cmake/wine.cmake)
  PROGRAM.exe   the program, taking its Today from PIRSUT_TEST_TODAY
"""
import os
import re
import subprocess
import sys
import tempfile

# Entries to list, and two lines that --check reports with their text.
RECORDS = ["12/22 燃えないゴミの日", "12/23 会議 10:00", "12/24", "12/32 三十二日", " 12/26 空白",
           "12/25 終わり"]


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    wine_run, program = (os.path.abspath(a) for a in sys.argv[1:3])
    failures = []

    def check(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "PIRSUT_TEST_TODAY": "2026-12-20"}
    with tempfile.TemporaryDirectory(prefix="pirsut-line-ends-") as work:
        for encoding, start in (("cp932", b""), ("utf-8", b"\xef\xbb\xbf")):
            lines = [r.encode(encoding) for r in RECORDS]
            forms = {
                "CR LF": b"".join(line + b"\r\n" for line in lines),
                "LF": b"".join(line + b"\n" for line in lines),
                "mixed": b"".join(line + (b"\r\n" if i % 2 else b"\n")
                                  for i, line in enumerate(lines)),
            }
            for words in (["/M", "/S0", "/E10"], ["--check"]):
                outputs = {}
                for form, data in forms.items():
                    schedule = os.path.join(work, "plan.dat")
                    with open(schedule, "wb") as f:
                        f.write(start + data)
                    out = os.path.join(work, "out.txt")
                    with open(out, "wb") as f:
                        name = "/F" + windows_path(schedule)
                        subprocess.run([wine_run, program] + words + [name],
                                       env=env, stdin=subprocess.DEVNULL, stdout=f,
                                       stderr=subprocess.DEVNULL, timeout=120)
                    with open(out, "rb") as f:
                        output = f.read()
                    outputs[form] = output
                    what = "%s %s, %s" % (encoding, form, " ".join(words))
                    check(output.count(b"\n") >= 3, "%s: lines written" % what)
                    check(not re.search(rb"\r\r|\r(?!\n)|(?<!\r)\n", output),
                          "%s: each line ends in one CR LF: %r" % (what, output[-60:]))
                check(len(set(outputs.values())) == 1,
                      "%s %s: the same output for CR LF, LF and mixed"
                      % (encoding, " ".join(words)))
    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
