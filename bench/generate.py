#!/usr/bin/env python3
"""Generates schedule files for the benchmark, reproducibly from a seed.

The mix is what a long-kept schedule looks like: mostly fixed month/day records, some period
records (mostly *1 and *2, the odd and even months), some records behind a leading "p", a few
comment lines and lines that never match (a one-digit month or day, a capital P, month 13, a
comma at byte 18). Entry texts are Shift_JIS of 10 to 40 bytes. Days run to 28 in period records
and to the month's end in fixed ones, without 29 February, so that every tool agrees on them.

The same records are written for the other tools of the benchmark, each in its own format with
UTF-8 texts: BSD calendar, remind and pal. A fixed record becomes a yearly date; a period record
becomes the closest rule the tool has (see PEER_RULES). Lines that carry no record become
comments, so every tool reads about as many lines.

    generate.py --lines 100000 --seed 1 --format pirsut --out schedule.dat

`expected_entries` counts the entries each tool should print for a window, so that every tool
is checked before it is timed. The count for this program's own format is worked out from the
bytes of the file, independently of the program's code.
"""
import argparse
import collections
import datetime
import random
import sys

FORMATS = ("pirsut", "calendar", "remind", "pal")

WORDS = [
    "会議", "定例会議", "打合せ", "歯医者", "病院", "検診", "散髪", "面談", "出張", "旅行",
    "飲み会", "発表会", "締め切り", "支払い", "家賃を振り込む", "電気代", "保険の更新",
    "書類を出す", "図書館に返す", "燃えないゴミの日", "資源ごみ", "買い物", "結婚記念日",
    "母の誕生日", "父の誕生日", "妹の誕生日", "田中さん", "山田さん", "佐藤さんと", "友達と",
    "駅前で", "本社", "支店", "予約", "確認", "準備", "提出", "報告書", "見積もり", "研修",
]
TIMES = ["9:00", "10:00", "10:30", "13:00", "14:30", "15:00", "18:30", "19:00"]

# Period digits as often as people use them: the two halves of the year most.
PERIOD_WEIGHTS = {1: 30, 2: 30, 3: 10, 4: 5, 5: 5, 6: 10, 7: 3, 8: 3, 9: 4}


# Months that a period digit selects: the odd months for 1, else the multiples of the digit.
def period_months(digit):
    if digit == 1:
        return set(range(1, 13, 2))
    return {m for m in range(1, 13) if m % digit == 0}


# The closest rule each tool has for a period record: "exact" keeps the months; "monthly" shows
# the record every month. A digit that selects one month is a yearly date in every tool.
PEER_RULES = {
    "calendar": lambda digit: "yearly" if digit >= 7 else "monthly",
    "remind": lambda digit: "yearly" if digit >= 7 else "exact",
    "pal": lambda digit: "yearly" if digit >= 7 else ("monthly" if digit == 5 else "exact"),
}

MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]  # 29 February is left out
MONTH_NAMES = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

Line = collections.namedtuple("Line", "kind month day digit text raw")
# kind: "fixed" (month, day), "period" (digit, day), "comment" or "never" (raw bytes only)


def entry_text(rng):
    """A text of 10 to 40 bytes in Shift_JIS: words added while they fit a length drawn evenly."""
    target = rng.randint(10, 40)
    while True:
        pieces = [rng.choice(TIMES)] if rng.random() < 0.4 else []
        for _ in range(8):
            word = rng.choice(WORDS)
            if len("".join(pieces + [word]).encode("shift_jis")) <= target:
                pieces.append(word)
        rng.shuffle(pieces)
        text = (" " if rng.random() < 0.3 else "").join(pieces)
        if 10 <= len(text.encode("shift_jis")) <= 40:
            return text


def record_bytes(field, day, text, rng):
    prefix = b"p" if rng.random() < 0.05 else b""
    return prefix + field + b"/" + b"%02d" % day + b" " + text.encode("shift_jis") + b"\n"


def never_matching(rng, text):
    sjis = text.encode("shift_jis")
    month, day = rng.randint(1, 12), rng.randint(1, 28)
    forms = [
        b"%d/%02d " % (month, day) + sjis,        # one-digit month
        b"%02d/%d " % (month, day % 9 + 1) + sjis,  # one-digit day
        b"P%02d/%02d " % (month, day) + sjis,     # capital P
        b"13/%02d " % day + sjis,                 # no such month
        b"%02d/%02d 10:00-12:00,%s" % (month, day, sjis),  # comma at byte 18 removes it
    ]
    return rng.choice(forms) + b"\n"


def generate(lines, seed):
    """The lines of a schedule file: a list of Line."""
    rng = random.Random(seed)
    digits = list(PERIOD_WEIGHTS)
    weights = [PERIOD_WEIGHTS[d] for d in digits]
    out = [Line("comment", 0, 0, 0, "", "# ぺるねちゃんの予定表 (seed %d)\n".encode("shift_jis") % seed)]
    while len(out) < lines:
        text = entry_text(rng)
        roll = rng.random()
        if roll < 0.02:
            out.append(Line("comment", 0, 0, 0, text, b"# " + text.encode("shift_jis") + b"\n"))
        elif roll < 0.04:
            out.append(Line("never", 0, 0, 0, text, never_matching(rng, text)))
        elif roll < 0.12:
            digit = rng.choices(digits, weights)[0]
            day = rng.randint(1, 28)
            out.append(Line("period", 0, day, digit, text,
                            record_bytes(b"*%d" % digit, day, text, rng)))
        else:
            month = rng.randint(1, 12)
            day = rng.randint(1, MONTH_DAYS[month - 1])
            out.append(Line("fixed", month, day, 0, text,
                            record_bytes(b"%02d" % month, day, text, rng)))
    return out


def peer_line(fmt, line):
    """One line of `line` in the format of the tool `fmt`, UTF-8, with its line feed."""
    if line.kind in ("comment", "never"):
        comment = line.raw.decode("shift_jis").rstrip("\n")
        return {"calendar": "/* %s */\n", "remind": "# %s\n", "pal": "# %s\n"}[fmt] % comment
    if line.kind == "fixed":
        month, rule = line.month, "yearly"
    else:
        rule = PEER_RULES[fmt](line.digit)
        month = line.digit
    day, text = line.day, line.text
    if fmt == "calendar":
        return ("%02d/%02d\t%s\n" % (month, day, text) if rule == "yearly"
                else "%02d *\t%s\n" % (day, text))
    if fmt == "remind":
        if rule == "yearly":
            return "REM %s %d MSG %s\n" % (MONTH_NAMES[month - 1], day, text)
        test = "$Tm % 2 == 1" if line.digit == 1 else "$Tm %% %d == 0" % line.digit
        return "REM %d SATISFY [%s] MSG %s\n" % (day, test, text)
    if rule == "yearly":
        return "0000%02d%02d %s\n" % (month, day, text)
    if rule == "monthly":
        return "000000%02d %s\n" % (day, text)
    step, first = (2, 1) if line.digit == 1 else (line.digit, line.digit)
    return "000000%02d/%d:2000%02d%02d %s\n" % (day, step, first, day, text)


def write(fmt, lines, stream):
    if fmt == "pirsut":
        for line in lines:
            stream.write(line.raw)
        return
    if fmt == "pal":
        stream.write(b"PB pirsut benchmark\n")  # the two-letter mark and the kind of events
    if fmt == "calendar":
        stream.write(b"LANG=utf-8\n")  # dates read as in C, descriptions in UTF-8
    for line in lines:
        stream.write(peer_line(fmt, line).encode("utf-8"))


def window(first, days):
    return [first + datetime.timedelta(days=i) for i in range(days)]


def _period_selects(byte, month):
    # The program's rule for the period byte: odd months for "1", else divisible by |byte - "0"|.
    if byte == ord("1"):
        return month % 2 == 1
    divisor = abs(byte - ord("0"))
    return divisor != 0 and month % divisor == 0


def expected_entries(fmt, lines, dates):
    """How many entries the tool `fmt` prints for the listed `dates`."""
    fixed = collections.Counter()   # (month, day) -> records
    period = collections.Counter()  # (selector, day) -> records
    if fmt == "pirsut":
        for line in lines:
            record = line.raw[1:] if line.raw.startswith(b"p") else line.raw
            if len(record) < 5 or (len(record) >= 18 and record[17] == ord(",")):
                continue
            if record[0] == ord("*"):
                period[(record[1], record[3:5])] += 1
            else:
                fixed[(record[0:2], record[3:5])] += 1
        total = 0
        for date in dates:
            month, day = b"%02d" % date.month, b"%02d" % date.day
            total += fixed[(month, day)]
            total += sum(n for (byte, d), n in period.items()
                         if d == day and _period_selects(byte, date.month))
        return total
    for line in lines:
        if line.kind == "fixed":
            fixed[(line.month, line.day)] += 1
        elif line.kind == "period":
            rule = PEER_RULES[fmt](line.digit)
            months = ({line.digit} if rule == "yearly" else
                      set(range(1, 13)) if rule == "monthly" else period_months(line.digit))
            for month in months:
                fixed[(month, line.day)] += 1
    return sum(fixed[(date.month, date.day)] for date in dates)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--lines", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--format", choices=FORMATS, default="pirsut")
    parser.add_argument("--out", help="file to write (default: standard output)")
    args = parser.parse_args()
    lines = generate(args.lines, args.seed)
    if args.out:
        with open(args.out, "wb") as stream:
            write(args.format, lines, stream)
    else:
        write(args.format, lines, sys.stdout.buffer)


if __name__ == "__main__":
    main()
