#!/usr/bin/env python3
"""A schedule piped to the program where no temporary file can be made (TMPDIR names no folder).

The rows: a long stream of lines that never show, read for a short window, is listed in the
memory of its bound (the run's address space is limited, far below the stream's size); a
stream longer than memory holds, for a window longer than one pass lists, cannot be kept for
a second pass and ends with status 1 and the one line that names the cause, within the same
bound; the same for --check and --ics, which read a file twice.

  pipe_without_temporary_file.py --program PIRSUT_E2E
"""
import argparse
import os
import resource
import subprocess
import sys
import threading

ADDRESS_SPACE = 256 * 1024 * 1024  # the run's bound, far below the longest stream
CAUSE = b"pirsut: cannot keep a copy of the piped schedule in /nonexistent: "


def sanitized(program):
    """Whether the program is built with AddressSanitizer, whose shadow memory no limit of the
    address space leaves room for."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def run(program, words, stream_bytes):
    """Runs the program on a stream of `stream_bytes` of comments, its output and status; under
    the bound of the address space, but for a sanitized build."""
    def limit():
        if not sanitized(program):
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))

    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C",
           "TMPDIR": "/nonexistent", "PIRSUT_TEST_TODAY": "2026-12-20"}
    child = subprocess.Popen([program, "/F/dev/stdin"] + words, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                             preexec_fn=limit)
    chunk = b"# a comment that never shows\n" * 4096

    def feed():
        sent = 0
        try:
            while sent < stream_bytes:
                child.stdin.write(chunk)
                sent += len(chunk)
            child.stdin.close()
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=feed)
    writer.start()
    out = child.stdout.read()
    err = child.stderr.read()
    status = child.wait()
    writer.join()
    return out, err, status


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    failures = []
    # name, words, bytes of the stream, expected status, expected standard error (a prefix)
    rows = [
        # Without the bound (a sanitized build), a shorter stream: the run's time, not its memory.
        ("a short window over a long stream", ["/M", "/S0", "/E10"],
         64 << 20 if sanitized(options.program) else 1 << 30, 0, b""),
        # A window of the most days that one pass lists is read once, whatever its length;
        # one of a day more needs a second pass.
        ("8192 days over 8 MB", ["/M", "/S0", "/E8191"], 8 << 20, 0, b""),
        ("8193 days over 8 MB", ["/M", "/S0", "/E8192"], 8 << 20, 1, CAUSE),
        ("--check over 8 MB", ["--check"], 8 << 20, 1, CAUSE),
        ("--ics over 8 MB", ["--ics"], 8 << 20, 1, CAUSE),
    ]
    for name, words, size, status, err_start in rows:
        out, err, got = run(options.program, words, size)
        lines = err.splitlines()
        if got != status:
            failures.append(f"{name}: status {got}, not {status}; standard error {err[:200]!r}")
        elif not err.startswith(err_start) or len(lines) > (1 if err_start else 0):
            failures.append(f"{name}: standard error {err[:300]!r}")
        elif status == 0 and len(out.splitlines()) < 11:
            failures.append(f"{name}: {len(out.splitlines())} lines of output")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
