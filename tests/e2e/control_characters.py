#!/usr/bin/env python3
"""Only text and colour act: every control character in an entry, in every kind of output.

The schedule has one record on 22 December for every control character from 0x00 to 0x9F (the
C1 controls as U+0080 to U+009F of a UTF-8 file; in a Shift_JIS file the same bytes are lead
bytes and are left as they are), each between an "a" and a "b", with a letter at byte 6 so that
--check lists every line (its note on byte 6) with its text. The real program lists it (to a pipe
and to a terminal, in the C locale and in C.UTF-8), checks it, and writes it as JSON and as
iCalendar; the expected bytes are put together here from the rules:

  listing, --check  a control byte in caret form ("^M", "^?", ESC "^["), but the tab; a C1 control
                    as the caret form of its 7-bit equivalent ("^[[" for U+009B); the carriage
                    return of a CR LF line end stays
  --json            "\\uXXXX" (or "\\b", "\\f", "\\t", "\\r"), DEL and the C1 controls too
  --ics             U+FFFD in the summary, but for the tab

The line feed ends a line and cannot stand in an entry; a zero byte ends the entry's text. Then
the cause lines on standard error: a path, a word and a /D value holding C1 controls, raw bytes
that are no text in the terminal's set and the bidirectional overrides.

  control_characters.py --program PIRSUT_E2E
"""
import argparse
import os
import pty
import subprocess
import sys
import tempfile
import tty

CONTROLS = [code for code in range(0xa0) if code < 0x20 or code >= 0x7f]
NOTE = "行目 注意: 日付と本文の間には空白を入れます(6バイト目は表示しません): ".encode("cp932")
JSON_SHORT = {0x08: b"\\b", 0x09: b"\\t", 0x0c: b"\\f", 0x0d: b"\\r"}


def character(code, encoding):
    """The control character `code` as a file in `encoding` holds it."""
    if code < 0x80:
        return bytes([code])
    return chr(code).encode("utf-8") if encoding == "utf-8" else bytes([code])


def schedule(encoding, codes):
    lines = [b"12/22xa" + character(code, encoding) + b"b\n" for code in codes]
    lines.append(b"12/22xcrlf\r\n")
    # Colour acts, but not when it conceals; a colour number 8 is no concealing.
    lines.append(b"12/22x\x1b[31mred\x1b[m \x1b[8mhidden\x1b[m \x1b[38;5;8mgrey\x1b[m\n")
    return b"".join(lines)


def caret(code, encoding):
    """What the terminal gets for `code` in a listing and in --check."""
    if code == 0x09:
        return b"\t"
    if code == 0x7f:
        return b"^?"
    if code < 0x20:
        return b"^" + bytes([code + 0x40])
    if encoding == "utf-8":
        return b"^[" + bytes([code - 0x40])
    return bytes([code])  # a Shift_JIS byte, no control


def shown_text(code, encoding):
    """The entry text "a", the control, "b" as the listing shows it, without its line end."""
    if code == 0:
        return b"a"
    return b"a" + caret(code, encoding) + b"b"


COLOUR = b"\x1b[31mred\x1b[m ^[[8mhidden\x1b[m \x1b[38;5;8mgrey\x1b[m"


def expected_entries(encoding, codes):
    start, end = b"        \x1b[37m", b"\n\x1b[m"
    lines = [start + shown_text(code, encoding) + end for code in codes]
    lines.append(start + b"crlf\r" + end)
    lines.append(start + COLOUR + end)
    return b"".join(lines)


def expected_check(encoding, codes):
    out = []
    for number, code in enumerate(codes, 1):
        text = b"12/22x" + shown_text(code, encoding)
        out.append(b"%d" % number + NOTE + text + b"\n")
    out.append(b"%d" % (len(codes) + 1) + NOTE + b"12/22xcrlf\n")
    out.append(b"%d" % (len(codes) + 2) + NOTE + b"12/22x" + COLOUR + b"\n")
    return b"".join(out)


def json_text(code):
    if code == 0:
        return b"a"
    escaped = JSON_SHORT.get(code, b"\\u%04x" % code)
    return b"a" + escaped + b"b"


def expected_json(codes):
    entries = [b'"' + json_text(code) + b'"' for code in codes]
    entries.append(b'"crlf"')
    entries.append(b'"\\u001b[31mred\\u001b[m \\u001b[8mhidden\\u001b[m '
                   b'\\u001b[38;5;8mgrey\\u001b[m"')
    return b'{"date":"2026-12-22","weekday":2,"entries":[' + b",".join(entries) + b"]}\n"


def expected_summaries(codes):
    replacement = "\ufffd".encode("utf-8")
    summaries = []
    for code in codes:
        if code == 0:
            summaries.append(b"SUMMARY:a")
        else:
            summaries.append(b"SUMMARY:a" + (b"\t" if code == 0x09 else replacement) + b"b")
    summaries.append(b"SUMMARY:crlf")
    summaries.append(b"SUMMARY:" + replacement + b"[31mred" + replacement + b"[m " + replacement
                     + b"[8mhidden" + replacement + b"[m " + replacement + b"[38\\;5\\;8mgrey"
                     + replacement + b"[m")
    return summaries


class Runs:
    def __init__(self, program, work):
        self.program = program
        self.work = work

    def env(self, locale, schedule_path=None):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": locale,
               "PIRSUT_TEST_TODAY": "2026-12-20"}
        if schedule_path:
            env["PIRSUT"] = schedule_path
        return env

    def run(self, args, locale="C", schedule_path=None):
        return subprocess.run([self.program] + args, env=self.env(locale, schedule_path),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def run_on_terminal(self, args, locale, schedule_path):
        """Standard output a pseudo-terminal in raw mode, so that its bytes come as written."""
        master, slave = pty.openpty()
        tty.setraw(slave)
        child = subprocess.Popen([self.program] + args, env=self.env(locale, schedule_path),
                                 stdin=subprocess.DEVNULL, stdout=slave, stderr=subprocess.PIPE)
        os.close(slave)
        out = bytearray()
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other side closed: the run has ended
                break
            if not chunk:
                break
            out += chunk
        os.close(master)
        child.wait(timeout=60)
        return child.returncode, bytes(out)


def problem(problems, label, expected, actual):
    if expected == actual:
        return
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    problems.append("%s: differs at byte %d\n  expected: %r\n  actual:   %r"
                    % (label, at, expected[max(0, at - 40):at + 60],
                       actual[max(0, at - 40):at + 60]))


def entry_region(output):
    """The entry lines of the one listed day: between its date line and its separator."""
    start = output.find(b"        \x1b[37m")
    end = output.find(b"\x1b[33m=", start)
    return output[start:end] if start >= 0 and end >= 0 else b""


def write(runs, name, data):
    path = os.path.join(runs.work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def check_outputs(runs, problems):
    for encoding in ("cp932", "utf-8"):
        # The Shift_JIS bytes 0x80 to 0x9F are lead bytes, no controls: they are listed as they
        # are where the terminal shows Shift_JIS, and otherwise left out here, since they become
        # characters of the terminal's set.
        codes = [code for code in CONTROLS if code != 0x0a]  # a line feed ends the line
        path = write(runs, "controls-%s.dat" % encoding, schedule(encoding, codes))
        data_codes = [code for code in codes if code < 0x80 or encoding == "utf-8"]
        data_path = write(runs, "data-%s.dat" % encoding, schedule(encoding, data_codes))
        for locale in ("C", "C.UTF-8"):
            label = "%s file, LC_ALL=%s" % (encoding, locale)
            listed, listed_path = (codes, path) if locale == "C" else (data_codes, data_path)
            entries = expected_entries(encoding, listed)
            result = runs.run(["/S2", "/E2", "/M"], locale, listed_path)
            problem(problems, "listing, " + label, (0, entries),
                    (result.returncode, entry_region(result.stdout)))
            status, output = runs.run_on_terminal(["/S2", "/E2", "/M"], locale, listed_path)
            problem(problems, "listing on a terminal, " + label, (0, entries),
                    (status, entry_region(output)))
        # In the C locale the report is in Shift_JIS, a UTF-8 file's lines converted to it.
        result = runs.run(["--check"], "C", data_path)
        summary_start = result.stdout.rfind(b"\n", 0, len(result.stdout) - 1) + 1
        problem(problems, "--check, %s file" % encoding,
                (0, expected_check(encoding, data_codes)),
                (result.returncode, result.stdout[:summary_start]))
        result = runs.run(["--check"], "C.UTF-8", data_path)
        problem(problems, "--check, %s file, LC_ALL=C.UTF-8" % encoding,
                (0, expected_check(encoding, data_codes).decode("cp932").encode("utf-8")),
                (result.returncode, result.stdout[:result.stdout.rfind(
                    b"\n", 0, len(result.stdout) - 1) + 1]))
        result = runs.run(["--json", "/S2", "/E2"], "C", data_path)
        problem(problems, "--json, %s file" % encoding, (0, expected_json(data_codes)),
                (result.returncode, result.stdout))
        result = runs.run(["--ics"], "C", data_path)
        summaries = [line for line in result.stdout.split(b"\r\n") if line.startswith(b"SUMMARY:")]
        problem(problems, "--ics, %s file" % encoding,
                (0, b"\n".join(expected_summaries(data_codes))),
                (result.returncode, b"\n".join(summaries)))


def check_cause_lines(runs, problems):
    """Each word goes to standard error with what it holds in the terminal's set as it is and
    the rest escaped. The wording around it is the report's own; only the word is compared."""
    cases = [
        # (locale, the word's bytes, how standard error shows them)
        ("C.UTF-8", "a\u009b2J\u009d0;t\u0085".encode("utf-8"), b"a\\u009b2J\\u009d0;t\\u0085"),
        ("C.UTF-8", "evil\u202etxt.dat\u2066\u2069\u202a".encode("utf-8"),
         b"evil\\u202etxt.dat\\u2066\\u2069\\u202a"),
        ("C.UTF-8", b"raw\x9b2J\x80\xff" + "予定".encode("utf-8"),
         b"raw\\x9b2J\\x80\\xff" + "予定".encode("utf-8")),
        ("C", b"raw\x80\xa0\xfd" + "予定".encode("cp932") + b"\x81", b"raw\\x80\\xa0\\xfd"
         + "予定".encode("cp932") + b"\\x81"),
        ("C", "\u202e".encode("utf-8"), b"\xe2\x80\xae"),  # Shift_JIS: a kanji, a katakana
        ("ja_JP.eucJP", b"raw\x9b\x8e\xb1" + "予定".encode("euc_jp"),
         b"raw\\x9b\x8e\xb1" + "予定".encode("euc_jp")),
        ("ja_JP.UTF-8", b"\x1b[2J\x07\x7f\r", b"\\x1b[2J\\x07\\x7f\\x0d"),
    ]
    for locale, word, shown in cases:
        missing = os.path.join(runs.work, "none").encode() + b"/" + word
        for label, args, env_path, status in [
                ("a word that is no option", [word], None, 2),
                ("a /D value", [b"/D" + word], None, 3),
                ("a missing file named by /F", [b"/F" + missing], None, 1),
                ("a missing file named by PIRSUT", [], missing, 1)]:
            env = runs.env(locale)
            if env_path:
                env["PIRSUT"] = env_path
            result = subprocess.run([runs.program.encode()] + args, env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            name = "%s, LC_ALL=%s, %r" % (label, locale, word)
            if result.returncode != status:
                problems.append("%s: status %d, expected %d" % (name, result.returncode, status))
            if shown not in result.stderr or result.stderr.count(b"\n") != 1:
                problems.append("%s: standard error %r lacks %r" % (name, result.stderr, shown))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory() as work:
        runs = Runs(os.path.abspath(options.program), work)
        check_outputs(runs, problems)
        check_cause_lines(runs, problems)
    for line in problems:
        print("FAIL " + line)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
