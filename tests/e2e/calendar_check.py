#!/usr/bin/env python3
"""Checks --ics against --json: the calendar's rules must give the days the listing gives.

For each schedule (the shipped sample, and files of the benchmark's generator with a block of
every other kind of record added, in Shift_JIS and in UTF-8) and several Todays, the program's
calendar is read by two independent readers, icalendar and vobject, which must agree on every
event; its occurrences over a window of 366 days are expanded with recurring_ical_events (and
again with vobject's own rule sets), and compared day by day, entry by entry in file order, with
what --json lists for the same window. The JSON and iCalendar outputs of the end-to-end cases
are parsed too: every JSON line with json, every calendar with both readers.

Needs the Debian packages python3-icalendar, python3-vobject and python3-recurring-ical-events,
which belong to /usr/bin/python3; without them the check is skipped (status 77), and under
CI=true it fails (status 1): there it means that CI did not install them.

    calendar_check.py --program build/pirsut_e2e --generator bench/generate.py \\
        --sample sample/Welmar.dat --cases tests/e2e/cases
"""
import argparse
import datetime
import json
import os
import shlex
import subprocess
import sys
import tempfile

SYSTEM_PYTHON = "/usr/bin/python3"

try:
    import icalendar
    import recurring_ical_events
    import vobject
except ImportError as missing:
    if os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON) and \
            os.path.exists(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)  # Debian's modules are its own
    print("calendar_check.py: %s (Debian: python3-icalendar python3-vobject "
          "python3-recurring-ical-events)" % missing)
    sys.exit(1 if os.environ.get("CI") == "true" else 77)

REPLACEMENT = "\ufffd"

# Every kind of record the generator does not write, with the days each must show on: 29
# February alone and in a period, days some selected months lack, period bytes that are not
# digits, records that never show or are switched off, a "p", birthdays, equal lines, escapes.
EXTRA_RECORDS = "\n".join([
    "# every other kind of record",
    "02/29 閏日",
    "*2/29 偶数月の29日",
    "*2/30 偶数月の30日",
    "*2/31 偶数月の31日",
    "*1/31 奇数月の31日",
    "*1/30 奇数月の30日",
    "*3/31 三の倍数の月の31日",
    "*4/31 四の倍数の月の31日",
    "*5/31 五の倍数の月の31日",
    "*6/31 六の倍数の月の31日",
    "*7/31 七月の31日",
    "*9/31 九月の31日はない",
    "*0/01 どの月もない",
    "*./15 ピリオドは偶数月",
    "*//16 スラッシュは毎月",
    "*-/10 マイナスは三の倍数の月",
    "*A/03 Aはどの月もない",
    "02/30 ない日",
    "04/31 ない日",
    "13/01 ない月",
    "00/10 ない月",
    "07/00 ない日",
    "07/32 ない日",
    "p07/03 pを飛ばす",
    "pp07/03 pがふたつ",
    "P07/03 大文字のP",
    "07/03 10:00-12:00,打合せ",
    "7/04 桁が足りない",
    "12/31 母の誕生日",
    "03/14 父の誕生日会",
    "01/01 元日",
    "01/01 元日",
    "05/05 a,b;c\\d \"quoted\" 'single'",
    "06/06 \x01制御\x7f文字\tタブ",
    "08/08",
    "09/09 行末がCR LF\r",
    "10/10 " + "とても長い予定の説明を書いておく、" * 8,
]) + "\n"


class Failure(Exception):
    pass


def run(program, today, args, env_extra=None):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C",
           "PIRSUT_TEST_TODAY": today.isoformat()}
    env.update(env_extra or {})
    result = subprocess.run(program + args, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    if result.returncode != 0 or result.stderr:
        raise Failure("%s: status %d, standard error %r"
                      % (" ".join(args), result.returncode, result.stderr[:300]))
    return result.stdout


def parse_json_lines(data):
    if not data.endswith(b"\n"):
        raise Failure("JSON output does not end in a line feed")
    days = []
    for raw in data.split(b"\n")[:-1]:
        try:
            days.append(json.loads(raw.decode("utf-8")))
        except (UnicodeDecodeError, ValueError) as error:
            raise Failure("JSON line %r does not parse: %s" % (raw[:200], error))
    for day in days:
        date = datetime.date.fromisoformat(day["date"])
        if day["weekday"] != date.isoweekday():
            raise Failure("%s: weekday %d, ISO says %d" % (date, day["weekday"],
                                                          date.isoweekday()))
    return days


def check_lines(data):
    """CR LF line ends, folded lines of at most 75 octets, each valid UTF-8 on its own."""
    if not data.endswith(b"\r\n"):
        raise Failure("the calendar does not end in CR LF")
    for line in data[:-2].split(b"\r\n"):
        if b"\n" in line or b"\r" in line:
            raise Failure("a line feed or carriage return inside %r" % line[:100])
        if len(line) > 75:
            raise Failure("a line of %d octets: %r" % (len(line), line[:100]))
        line.decode("utf-8")  # a split character fails here


def read_calendar(data):
    """The events as both readers see them, which must agree: a list of dicts in file order."""
    check_lines(data)
    first = icalendar.Calendar.from_ical(data)
    second = vobject.readOne(data.decode("utf-8"))
    if str(first["VERSION"]) != "2.0" or not str(first["PRODID"]).startswith("-//Pirsut//"):
        raise Failure("VERSION %r, PRODID %r" % (first.get("VERSION"), first.get("PRODID")))
    events = []
    for event in first.walk("VEVENT"):
        start = event["DTSTART"].dt
        end = event["DTEND"].dt
        if type(start) is not datetime.date or end != start + datetime.timedelta(days=1):
            raise Failure("%s: DTSTART %r, DTEND %r" % (event["UID"], start, end))
        events.append({"uid": str(event["UID"]), "summary": str(event["SUMMARY"]),
                       "start": start, "rrule": event["RRULE"].to_ical().decode()})
    others = getattr(second, "vevent_list", [])
    if len(others) != len(events):
        raise Failure("icalendar reads %d events, vobject %d" % (len(events), len(others)))
    for mine, other in zip(events, others):
        seen = (other.uid.value, other.summary.value, other.dtstart.value)
        if seen != (mine["uid"], mine["summary"], mine["start"]):
            raise Failure("the readers disagree: %r and %r" % (mine, seen))
        mine["vobject_rules"] = other.getrruleset()
    uids = [event["uid"] for event in events]
    if len(set(uids)) != len(uids):
        raise Failure("UIDs repeat")
    return first, events


def as_calendar_text(entry):
    """An entry text as a TEXT value can hold it: control characters but the tab replaced."""
    return "".join(REPLACEMENT if (ord(c) < 0x20 and c != "\t") or c == "\x7f" else c
                   for c in entry)


def compare(program, schedule, today, window_args, hide):
    """The calendar's days against the JSON window for one schedule, Today and window."""
    extra = ["/B"] if hide else []
    days = parse_json_lines(run(program, today, ["/F" + schedule, "--json"] + window_args + extra))
    calendar, events = read_calendar(run(program, today, ["/F" + schedule, "--ics"] + extra))
    first = datetime.date.fromisoformat(days[0]["date"])
    last = datetime.date.fromisoformat(days[-1]["date"])
    if len(days) != 366 or (last - first).days != 365 or first < datetime.date(today.year, 1, 1):
        raise Failure("the window is not the 366 days from %s" % first)

    index = {event["uid"]: i for i, event in enumerate(events)}
    expanded = {first + datetime.timedelta(days=n): [] for n in range(366)}
    for occurrence in recurring_ical_events.of(calendar).between(
            first, last + datetime.timedelta(days=1)):
        day = occurrence["DTSTART"].dt
        expanded[day].append((index[str(occurrence["UID"])], str(occurrence["SUMMARY"])))
    by_vobject = {day: [] for day in expanded}
    start = datetime.datetime.combine(first, datetime.time())
    end = datetime.datetime.combine(last, datetime.time())
    for i, event in enumerate(events):
        for moment in event["vobject_rules"].between(start, end, inc=True):
            by_vobject[moment.date()].append((i, event["summary"]))

    for day in days:
        date = datetime.date.fromisoformat(day["date"])
        wanted = [as_calendar_text(entry) for entry in day["entries"]]
        got = [summary for _, summary in sorted(expanded[date])]
        other = [summary for _, summary in sorted(by_vobject[date])]
        if got != wanted or other != wanted:
            raise Failure("%s, Today %s%s: --json lists %r, the calendar gives %r (vobject %r)"
                          % (date, today, " /B" if hide else "", wanted, got, other))
    return sum(len(day["entries"]) for day in days), len(events)


def schedules(work, generator, sample):
    """(name, path) of every schedule compared."""
    found = [("sample", sample)]
    for seed in (1, 2):
        path = os.path.join(work, "generated-%d.dat" % seed)
        subprocess.run([sys.executable, generator, "--lines", "400", "--seed", str(seed),
                        "--out", path], check=True)
        with open(path, "ab") as f:
            f.write(EXTRA_RECORDS.encode("cp932"))
        found.append(("generated seed %d, Shift_JIS" % seed, path))
    with open(found[1][1], "rb") as f:
        utf8 = f.read().decode("cp932").encode("utf-8")
    path = os.path.join(work, "generated-utf8.dat")
    with open(path, "wb") as f:
        f.write(utf8)
    found.append(("generated seed 1, UTF-8", path))
    return found


def check_cases(cases):
    """The outputs the end-to-end cases expect parse as what they claim to be."""
    count = 0
    for name in sorted(os.listdir(cases)):
        args_path = os.path.join(cases, name, "args")
        if not os.path.exists(args_path):
            continue
        with open(args_path) as f:
            args = f.read().split("\n")
        with open(os.path.join(cases, name, "expected.out"), "rb") as f:
            expected = f.read()
        if not expected:
            continue
        try:
            if "--json" in args:
                parse_json_lines(expected)
                count += 1
            elif "--ics" in args:
                read_calendar(expected)
                count += 1
        except Failure as failure:
            raise Failure("case %s: %s" % (name, failure))
    if count == 0:
        raise Failure("no end-to-end case of --json or --ics found in %s" % cases)
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--cases", required=True)
    parser.add_argument("--launcher", default="",
                        help="a command that runs the program, such as wine")
    options = parser.parse_args()
    program = shlex.split(options.launcher) + [options.program]

    failed = 0
    try:
        print("ok   %d end-to-end outputs parse" % check_cases(options.cases))
    except Failure as failure:
        print("FAIL %s" % failure)
        failed += 1
    # A common year and the window across its end; a leap year; the year before 2100, whose
    # 29 February comes only in 2104; each from 1 January and from a day within the year.
    todays = [datetime.date(2026, 12, 20), datetime.date(2028, 2, 10), datetime.date(2099, 6, 1)]
    with tempfile.TemporaryDirectory(prefix="pirsut-calendar-") as work:
        for name, path in schedules(work, options.generator, options.sample):
            for today in todays:
                for window in (["/D01/01", "/S0", "/E365"], ["/S0", "/E365"]):
                    for hide in (False, True) if window[0] == "/D01/01" else (False,):
                        label = "%s, Today %s, %s%s" % (name, today, " ".join(window),
                                                         " /B" if hide else "")
                        try:
                            entries, events = compare(program, path, today, window, hide)
                        except Failure as failure:
                            print("FAIL %s: %s" % (label, failure))
                            failed += 1
                            continue
                        print("ok   %s: %d events, %d entries" % (label, events, entries))
    print("%s" % ("all agree" if failed == 0 else "%d failed" % failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
