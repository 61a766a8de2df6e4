#!/usr/bin/env bash
# Writes calendar/holiday_list.inc, the independent list of Japan's national holidays from 1948
# to 2050 that calendar/holidays_test.cc checks every day of those years against. The list is
# that of the npm package japanese-holidays (its own computation from the law, 1948 on); the
# days are checked here against those of the npm package @holiday-jp/holiday_jp (the published
# table, 1970 to 2050), which must agree on every date and on every name but the ones it writes
# its own way (the day off as "<holiday> 振替休日", the day between two holidays as "休日", the
# one-off days by short names). Run once when the list is to be renewed; needs node and npm.
#
#   tools/holiday_list.sh
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/pirsut-holidays-XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm init -y >/dev/null &&
  npm install --no-audit --no-fund --silent japanese-holidays@1.0.10 @holiday-jp/holiday_jp@2.5.1)

cat >"$work/list.js" <<'SCRIPT'
const computed = require("japanese-holidays");
const published = require("@holiday-jp/holiday_jp");
const first = 1948, last = 2050;
const pad = (n) => String(n).padStart(2, "0");
const list = new Map();
for (let year = first; year <= last; ++year) {
  for (const h of computed.getHolidaysOf(year)) list.set(`${year}-${pad(h.month)}-${pad(h.date)}`, h.name);
}
const table = new Map();
for (const h of published.between(new Date("1970-01-01"), new Date("2050-12-31"))) {
  const d = h.date;
  table.set(`${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`, h.name);
}
// The names the table writes its own way, for the days the computed list names so.
const sameName = (name, tableName, date) =>
  name === tableName ||
  (name === "振替休日" && tableName.endsWith(" 振替休日")) ||
  (name === "国民の休日" && tableName === "休日") ||
  (tableName.startsWith("休日（祝日扱い）") && (date === "2019-05-01" || date === "2019-10-22")) ||
  (name === "昭和天皇の大喪の礼" && tableName === "大喪の礼") ||
  (name === "皇太子徳仁親王の結婚の儀" && tableName === "結婚の儀") ||
  (name === "体育の日" && tableName === "体育の日（スポーツの日）");
let faults = 0;
for (const date of new Set([...list.keys(), ...table.keys()])) {
  if (date < "1970" || date > "2051") continue;
  if (!list.has(date) || !table.has(date) || !sameName(list.get(date), table.get(date), date)) {
    console.error(`${date}: japanese-holidays ${list.get(date)}, holiday_jp ${table.get(date)}`);
    ++faults;
  }
}
if (faults > 0) process.exit(1);
const lines = [...list].sort().map(([date, name]) => `{"${date}", "${name}"},`);
process.stdout.write(lines.join("\n") + "\n");
SCRIPT

{
  echo "// Japan's national holidays from 1948 to 2050 as the npm package japanese-holidays 1.0.10"
  echo "// lists them, its dates checked against @holiday-jp/holiday_jp 2.5.1 from 1970 on. Written"
  echo "// by tools/holiday_list.sh; do not edit."
  echo "// clang-format off"
  (cd "$work" && node list.js)
  echo "// clang-format on"
} >calendar/holiday_list.inc.new
mv calendar/holiday_list.inc.new calendar/holiday_list.inc
echo "wrote calendar/holiday_list.inc: $(grep -c '^{' calendar/holiday_list.inc) holidays"
