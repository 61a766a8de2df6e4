#!/usr/bin/env python3
"""The console's output to a file or a pipe, collected and converted a span at a time.

Scripts of pieces, written by span_writer through the console, give what the same bytes give
written at once: a Shift_JIS character or a colour sequence cut between two pieces, or at the
edge of a chunk, comes out whole; runs of other encodings and of bytes as they are keep their
order; a key wait gets everything written before it out first. Then the real program's output
in a UTF-8 locale, where every byte is converted, fails as it does in the C locale: a full disk,
a reader that goes away, an interrupt while the output is written.

  spans_test.py --writer SPAN_WRITER --program PIRSUT_E2E
"""
import argparse
import errno
import os
import random
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

CHUNK = 64 * 1024  # what the console collects before it writes
ALL = "あいう漢字予定①ｱｲｳﾅﾞｰ｡abc xyz 0123\\~"
COLOUR = re.compile(rb"\x1b\[[0-9;]*m")


def sjis(text):
    return text.encode("cp932")


def utf8(text):
    return text.encode("utf-8")


def script_of(commands):
    out = b""
    for command in commands:
        if isinstance(command, str):
            out += command.encode()
        else:
            letter, data = command
            out += letter.encode() + str(len(data)).encode() + b"\n" + data
    return out


def environment(extra):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8"}
    env.update(extra)
    return env


def run_script(writer, folder, commands, env, keys=b"", to_pipe=True):
    path = os.path.join(folder, "script")
    with open(path, "wb") as f:
        f.write(script_of(commands))
    if to_pipe:
        result = subprocess.run([writer, path], env=env, input=keys, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        return result.returncode, result.stdout, result.stderr
    out_path = os.path.join(folder, "out")
    with open(out_path, "wb") as out:
        result = subprocess.run([writer, path], env=env, input=keys, stdout=out,
                                stderr=subprocess.PIPE, timeout=60)
    with open(out_path, "rb") as f:
        return result.returncode, f.read(), result.stderr


A = b"a" * (CHUNK - 1)  # one byte short of a chunk
LEAD, TRAIL = sjis("あ")[:1], sjis("あ")[1:]
R = utf8("\ufffd")

# (name, environment, commands, standard output, standard error, keys)
CASES = [
    ("a lead byte at the end of a piece", {},
     [("s", b"x" + LEAD), ("s", TRAIL + b"\n")], utf8("xあ\n"), b"", b""),
    ("a lead byte at the edge of a chunk", {},
     [("s", A + LEAD), ("s", TRAIL + b"\n")], A + utf8("あ\n"), b"", b""),
    ("a lead byte just past the edge of a chunk", {},
     [("s", A + b"b"), ("s", LEAD), ("s", TRAIL + b"\n")], A + utf8("bあ\n"), b"", b""),
    ("a lead byte, then UTF-8", {},
     [("s", b"x" + LEAD), ("u", utf8("é\n"))], b"x" + R + utf8("é\n"), b"", b""),
    ("a lead byte, then bytes as they are, then its trail", {},
     [("s", LEAD), ("b", LEAD + b"!"), ("s", TRAIL + b"\n")], LEAD + b"!" + utf8("あ\n"), b"",
     b""),
    ("Shift_JIS, UTF-8 and Shift_JIS", {},
     [("s", sjis("あ")), ("u", utf8("い")), ("s", sjis("う\n"))], utf8("あいう\n"), b"", b""),
    ("text, bytes as they are and text", {},
     [("s", sjis("あ")), ("b", sjis("{い")), ("s", b"}\n")], utf8("あ") + sjis("{い") + b"}\n",
     b"", b""),
    ("a lead byte, then a key wait", {},
     [("s", b"x" + LEAD), "k", ("s", TRAIL + b"\n")], b"x" + R + R + b"\n", b"", b"k"),
    ("UTF-8 that is not valid, in pieces", {},
     [("u", b"\xe3\x81\x82\xff"), ("u", b"\xe3\x81"), ("u", b"\n")],
     utf8("あ") + R + R + R + b"\n", b"", b""),
    ("colour cut between pieces, NO_COLOR", {"NO_COLOR": "1"},
     [("s", b"\x1b[3"), ("s", b"1mred\x1b["), ("s", b"m\n")], b"red\n", b"", b""),
    ("colour cut at the edge of a chunk, NO_COLOR", {"NO_COLOR": "1"},
     [("s", A[3:] + b"\x1b[3" + b"1"), ("s", b"mX" + LEAD), ("s", TRAIL + b"\n")],
     A[3:] + utf8("Xあ\n"), b"", b""),
    ("another sequence cut at the edge of a chunk, TERM=dumb", {"TERM": "dumb"},
     [("s", A[1:] + b"\x1b["), ("s", b"2J\n")], A[1:] + b"\x1b[2J\n", b"", b""),
    ("colour kept", {},
     [("s", A[2:] + b"\x1b["), ("s", b"31m" + LEAD), ("s", TRAIL + b"\n")],
     A[2:] + b"\x1b[31m" + utf8("あ\n"), b"", b""),
    ("the C locale: Shift_JIS as it is, UTF-8 in CP932, in order", {"LC_ALL": "C"},
     [("s", b"1" + LEAD), ("u", utf8("い")), ("s", TRAIL), ("u", utf8("é\n"))],
     b"1" + LEAD + sjis("い") + TRAIL + b"?\n", b"", b""),
    ("colour cut at the edge of a chunk, the C locale, NO_COLOR", {"LC_ALL": "C", "NO_COLOR": "1"},
     [("s", A[3:] + b"\x1b[3" + b"1"), ("s", b"mX" + LEAD), ("s", TRAIL + b"\n")],
     A[3:] + b"X" + LEAD + TRAIL + b"\n", b"", b""),
    ("the C locale across a chunk", {"LC_ALL": "C"},
     [("s", A + LEAD), ("s", TRAIL), ("u", utf8("い\n"))], A + sjis("あい\n"), b"", b""),
    ("text sent to standard error", {},
     [("s", b"out" + LEAD), "t", ("s", TRAIL + b"err" + sjis("う\n")), ("b", b"data\n")],
     b"out" + R + b"data\n", b"\xef\xbf\xbderr" + utf8("う\n"), b""),
]


def pieces_of(rng, data):
    """`data` cut at random places, some pieces long, most short."""
    out = []
    at = 0
    while at < len(data):
        size = rng.choice([1, 2, 3, rng.randint(1, 80), rng.randint(1, 80), rng.randint(1, 3 * CHUNK)])
        out.append(data[at:at + size])
        at += size
    return out


def random_text(rng, size):
    parts = []
    total = 0
    while total < size:
        word = "".join(rng.choice(ALL) for _ in range(rng.randint(1, 30)))
        if rng.random() < 0.3:
            word = rng.choice(["\x1b[31m", "\x1b[1;33m", "\x1b[m"]) + word
        word += rng.choice(["\n", " ", "\x1b[m\n"])
        parts.append(word)
        total += len(word)
    return sjis("".join(parts))


def check_cases(writer, folder, problems):
    for name, extra, commands, stdout, stderr, keys in CASES:
        for to_pipe in (True, False):
            status, out, err = run_script(writer, folder, commands, environment(extra), keys,
                                          to_pipe)
            if (status, out, err) != (0, stdout, stderr):
                problems.append("%s (%s): status %d, out %r (%d bytes), err %r; expected %r, %r"
                                % (name, "pipe" if to_pipe else "file", status, out[-40:],
                                   len(out), err, stdout[-40:], stderr))


def check_random_cuts(writer, folder, problems, seed):
    rng = random.Random(seed)
    for round_ in range(6):
        data = random_text(rng, rng.choice([3000, 5 * CHUNK]))
        for extra in ({}, {"NO_COLOR": "1"}, {"LC_ALL": "C"}, {"LC_ALL": "C", "NO_COLOR": "1"}):
            expected = data
            if extra.get("NO_COLOR"):
                expected = COLOUR.sub(b"", expected)
            if extra.get("LC_ALL") != "C":
                expected = utf8(expected.decode("cp932"))
            commands = [("s", piece) for piece in pieces_of(rng, data)]
            status, out, err = run_script(writer, folder, commands, environment(extra))
            if (status, out, err) != (0, expected, b""):
                first = next((i for i, (x, y) in enumerate(zip(out, expected)) if x != y),
                             min(len(out), len(expected)))
                problems.append("random cuts, seed %d round %d %s: status %d, %d bytes against "
                                "%d, first difference at %d: %r against %r"
                                % (seed, round_, extra, status, len(out), len(expected), first,
                                   out[first - 10:first + 10], expected[first - 10:first + 10]))


def read_exactly(stream, size, seconds):
    taken = b""
    deadline = time.monotonic() + seconds
    while len(taken) < size:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        more = os.read(stream.fileno(), size - len(taken))
        if not more:
            break
        taken += more
    return taken


def check_key_wait_from_a_pipe(writer, folder, problems):
    """Everything written before a key wait is out before the wait, whole, though the output
    is a pipe: its reader answers the prompt it has read."""
    before = sjis("予定" * 40000 + "\n") + b"x" + LEAD
    path = os.path.join(folder, "script")
    with open(path, "wb") as f:
        f.write(script_of([("s", before), "k", ("s", TRAIL + b"after\n")]))
    child = subprocess.Popen([writer, path], env=environment({}), stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    expected = utf8(before[:-1].decode("cp932")) + R
    taken = read_exactly(child.stdout, len(expected), 30)
    child.stdin.write(b"k")
    child.stdin.flush()
    rest, err = child.communicate(timeout=60)
    if taken != expected:
        problems.append("key wait: %d bytes before the key, expected %d" % (len(taken), len(expected)))
    if rest != R + b"after\n" or child.returncode != 0 or err:
        problems.append("key wait: after the key %r, status %d, err %r" % (rest, child.returncode, err))


def check_program_failures(program, folder, problems):
    """In a UTF-8 locale, a long listing that cannot be written ends as in the C locale."""
    plan = os.path.join(folder, "plan.dat")
    with open(plan, "wb") as f:
        f.write(b"12/22 " + sjis("予定 ｱ") + b"\n*1/01 y\n")
    args = [program, "/F" + plan, "/S0", "/E3000", "/M"]
    full_line = b"pirsut: cannot write the output: " + os.strerror(errno.ENOSPC).encode() + b"\n"
    for locale in ("C", "C.UTF-8"):
        env = environment({"LC_ALL": locale, "PIRSUT_TEST_TODAY": "2025-12-20"})
        listing = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=60)
        if listing.returncode != 0 or listing.stderr or len(listing.stdout) < 4 * CHUNK:
            problems.append("%s: the listing: status %d, %d bytes" % (locale, listing.returncode,
                                                                     len(listing.stdout)))
        with open("/dev/full", "wb") as full:
            result = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=full,
                                    stderr=subprocess.PIPE, timeout=60)
        if (result.returncode, result.stderr) != (1, full_line):
            problems.append("%s: /dev/full: status %d, err %r" % (locale, result.returncode,
                                                                result.stderr))

        def ignore_pipe_signal():
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        for preexec, status in [(None, -signal.SIGPIPE), (ignore_pipe_signal, 1)]:
            child = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=preexec)
            taken = child.stdout.read(1000)
            child.stdout.close()
            _, err = child.communicate(timeout=60)
            if taken != listing.stdout[:1000] or (child.returncode, err) != (status, b""):
                problems.append("%s: closed pipe%s: status %d, expected %d, err %r"
                                % (locale, " (SIGPIPE ignored)" if preexec else "",
                                   child.returncode, status, err))

        # An interrupt while the run waits for its reader, in the middle of the output.
        longest = args[:2] + ["/S-32768", "/E32767", "/M"]
        whole = subprocess.run(longest, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, timeout=60).stdout
        child = subprocess.Popen(longest, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        taken = child.stdout.read(256 * 1024)
        child.send_signal(signal.SIGINT)
        rest, err = child.communicate(timeout=60)
        if (child.returncode, err) != (1, b"") or not 256 * 1024 <= len(taken + rest) < len(whole):
            problems.append("%s: interrupt: status %d, err %r, %d bytes of %d"
                            % (locale, child.returncode, err, len(taken + rest), len(whole)))
        elif not whole.startswith(taken):
            problems.append("%s: interrupt: the output before it differs" % locale)

        # An interrupt while the run waits for a reader that takes nothing more: it ends the run
        # at once, not when the reader reads again. The reader stops at an odd count, so that
        # the write the run waits in has taken part of its bytes.
        child = subprocess.Popen(longest, env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        taken = child.stdout.read(256 * 1024 + 1000)
        if not waits_to_write(child.pid):
            problems.append("%s: stalled reader: the run never waited to write" % locale)
        child.send_signal(signal.SIGINT)
        try:
            child.wait(timeout=20)
        except subprocess.TimeoutExpired:
            problems.append("%s: stalled reader: the interrupt did not end the run" % locale)
            child.kill()
        rest, err = child.communicate(timeout=60)
        if (child.returncode, err) != (1, b"") or not whole.startswith(taken) or \
                len(taken + rest) >= len(whole):
            problems.append("%s: stalled reader: status %d, err %r, %d bytes of %d"
                            % (locale, child.returncode, err, len(taken + rest), len(whole)))


def waits_to_write(pid, seconds=20):
    """Whether the process comes to wait in a write: asleep, with what it has written unchanged
    over a fifth of a second. Where no /proc shows that, a second is taken to be enough."""
    if not os.path.exists("/proc/%d/io" % pid):
        time.sleep(1)
        return True
    deadline = time.time() + seconds
    last, still = None, 0
    while time.time() < deadline:
        with open("/proc/%d/io" % pid) as io:
            written = int(next(l for l in io if l.startswith("wchar:")).split()[1])
        with open("/proc/%d/stat" % pid) as stat:
            asleep = stat.read().rsplit(")", 1)[1].split()[0] == "S"
        still = still + 1 if asleep and written == last else 0
        if still >= 4:
            return True
        last = written
        time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--writer", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--seed", type=int, default=None)
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.randrange(1 << 30)
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        check_cases(options.writer, folder, problems)
        check_random_cuts(options.writer, folder, problems, seed)
        check_key_wait_from_a_pipe(options.writer, folder, problems)
        check_program_failures(options.program, folder, problems)
    for problem in problems:
        print("FAIL:", problem)
    if problems:
        print("seed %d" % seed)
        return 1
    print("ok: %d cases, random cuts with seed %d" % (len(CASES), seed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
