// The texts the program writes of its own: the listing's lines, the pager, the reports.
//
// The console the program was made for shows Shift_JIS, so each text is kept as the Shift_JIS
// bytes that go out, written as escapes, with its readable form (UTF-8) beside it.
#ifndef PIRSUT_APP_TEXTS_H_
#define PIRSUT_APP_TEXTS_H_

#include <array>
#include <string_view>

#include "app/places.h"
#include "app/version.h"
#include "text/encoding.h"

namespace pirsut::texts {

// Each text keeps its bytes on one line and its readable form on the next, however long.
// clang-format off

/// The banner line starts every error report and the usage text: this, a notice, a line feed.
inline constexpr std::string_view kBannerStart = "Pirsut Ver." PIRSUT_VERSION " ";
inline constexpr std::string_view kBannerNotice = "- schedule viewer\n";

/// The PRODID of the iCalendar output (--ics): the program and its version, as in the banner.
inline constexpr std::string_view kCalendarProductId = "-//Pirsut//Pirsut " PIRSUT_VERSION "//JA";

/// The schedule file looked for beside the program, and the variable that names another one.
inline constexpr std::string_view kDefaultScheduleName = "Welmar.dat";
inline constexpr const char* kScheduleVariable = "PIRSUT";

/// Title and separator: 78 columns wide on a console that shows a two-byte character in two columns.
inline constexpr SjisText kTitleLine{
    "\x1b[33m====\x1b[37m \x82\xd8\x82\xe9\x82\xcb\x82\xbf\x82\xe1\x82\xf1\x82\xcc\x97\x5c\x92\xe8\x95\x5c(\xab Version " PIRSUT_VERSION " \x1b[33m=====================================\x1b[m\n",
    "\x1b[33m====\x1b[37m ぺるねちゃんの予定表(ｫ Version " PIRSUT_VERSION " \x1b[33m=====================================\x1b[m\n"};
inline constexpr SjisText kSeparatorLine{
    "\x1b[33m==============================================================================\x1b[m\n",
    "\x1b[33m==============================================================================\x1b[m\n"};

/// Pieces of the date line.
inline constexpr SjisText kYearMark{
    "\x94\x4e",
    "年"};
inline constexpr SjisText kMonthMark{
    "\x8c\x8e",
    "月"};
inline constexpr SjisText kDayMark{
    "\x93\xfa",
    "日"};
inline constexpr SjisText kWeekdayWord{
    "\x97\x6a\x93\xfa",
    "曜日"};

/// Error messages.
inline constexpr SjisText kNoFileMessage{
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe7\x82\xc8\x82\xa2\x8a\x9b\n",
    "ファイルが見つからない鴨\n"};
inline constexpr SjisText kBadOptionMessage{
    "\x83\x49\x83\x76\x83\x56\x83\x87\x83\x93\x82\xaa\x88\xe1\x82\xa4\x82\xe7\x92\xc5\x82\xc5\x82\xb7\n",
    "オプションが違うら椎です\n"};
inline constexpr SjisText kBadDateMessage{
    "\x93\xfa\x95\x74\x8e\x77\x92\xe8\x82\xaa\x82\xc8\x82\xc1\x82\xc4\x82\xc8\x82\xa2\x82\xc5\x82\xb7\n",
    "日付指定がなってないです\n"};

/// The lines on standard error that name the cause of an error report. They are plain ASCII,
/// for any terminal and for logs, not texts of the console: the path, word or value goes between
/// a start and an end as its bytes are, but for its control bytes, written as "\xNN".
inline constexpr std::string_view kCannotOpenStart = "pirsut: cannot open ";
inline constexpr std::string_view kCannotOpenUnnamed = "pirsut: cannot open the schedule file: its name is empty";
#ifdef _WIN32  // cmd's syntax and PowerShell's; the line for no schedule file is app/missing_file_win32.cc's
inline constexpr std::string_view kCannotOpenHint = " (name the schedule file with set PIRSUT=FILE in cmd, $env:PIRSUT = \"FILE\" in PowerShell, or /FFILE)";
/// cmd expands no "~": a name that begins with "~/" gets the hint above.
inline constexpr std::string_view kTildeHintStart = "";
inline constexpr std::string_view kTildeHintEnd = "";
#else  // the shell's
inline constexpr std::string_view kCannotOpenHint = " (name the schedule file with PIRSUT=FILE or /FFILE)";
/// For a name that begins with "~/", which the shell left as it was typed (/F~/plan.txt): its
/// hint instead, with the rest of the name between the two.
inline constexpr std::string_view kTildeHintStart = " (the shell expands ~ only at the start of a word: /F$HOME/";
inline constexpr std::string_view kTildeHintEnd = " names the file)";
/// When no name was given and neither place has the file: where a user's own goes, the example
/// installed with the program, the other ways to name one, then each place tried with its reason.
inline constexpr std::string_view kNoScheduleStart = "pirsut: no schedule file; put yours at ";
inline constexpr std::string_view kNoScheduleExample = " (an example: " PIRSUT_EXAMPLE_SCHEDULE "), or name it with PIRSUT=FILE or /FFILE (tried ";
inline constexpr std::string_view kNoScheduleBetween = "; ";
inline constexpr std::string_view kNoScheduleEnd = ")";
#endif
inline constexpr std::string_view kCannotReadStart = "pirsut: cannot read ";
inline constexpr std::string_view kCannotReadTemporary = "pirsut: cannot read back the temporary file";
inline constexpr std::string_view kCannotWriteTemporaryStart = "pirsut: cannot write the temporary file in ";
inline constexpr std::string_view kKeptChangingStart = "pirsut: ";
inline constexpr std::string_view kKeptChangingEnd =
    " kept changing while it was read; what was read last is listed";
inline constexpr std::string_view kNeverShownStart = "pirsut: ";
inline constexpr std::string_view kNeverShownOneLine = " line of ";
inline constexpr std::string_view kNeverShownLines = " lines of ";
inline constexpr std::string_view kNeverShownEnd = " can never show; pirsut --check tells why";
inline constexpr std::string_view kNotAnOptionStart = "pirsut: '";
inline constexpr std::string_view kNotAnOptionEnd = "' is not an option (options begin with / or -)";
inline constexpr std::string_view kNotALongOptionEnd = "' is not an option (pirsut --help shows them all)";
inline constexpr std::string_view kDidYouMeanStart = "' is not an option; did you mean ";
inline constexpr std::string_view kDidYouMeanEnd = "?";
inline constexpr std::string_view kNameFileAs = "' is not an option; name the schedule file as /F";
inline constexpr std::string_view kFileFormUnnamed = "FILE";
inline constexpr std::string_view kNameApartMiddle = "' is not an option; the file name goes right behind the letter: /F";
inline constexpr std::string_view kMonthWithoutListingStart = "pirsut: --month goes with the listing only, not with ";
inline constexpr std::string_view kNotADateStart = "pirsut: /D value '";
inline constexpr std::string_view kNotADateMiddle = "' is not a date in ";
inline constexpr std::string_view kNotADateEnd = " (give the base date as /Dmm/dd)";
inline constexpr std::string_view kOutOfMemory = "pirsut: out of memory";
inline constexpr std::string_view kCannotKeepCopyStart = "pirsut: cannot keep a copy of the piped schedule in ";

/// The usage text, one line each.
inline constexpr SjisText kUsage1{
    "usage : pirsut [option]\n",
    "usage : pirsut [option]\n"};
inline constexpr SjisText kUsage2{
    "option\n",
    "option\n"};
inline constexpr SjisText kUsage3{
    "       /?      \x8a\xc8\x92\x50\x82\xc8\x8e\x67\x82\xa2\x95\xfb\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\n",
    "       /?      簡単な使い方を表示します\n"};
inline constexpr SjisText kUsage4{
    "       /M      more\x8b\x40\x94\x5c\x82\xf0OFF\n",
    "       /M      more機能をOFF\n"};
inline constexpr SjisText kUsage5{
    "       /Dmm/dd \x8c\x8e\x93\xfa\x82\xcc\x89\xbc\x90\xdd\x92\xe8\x82\xf0\x82\xb5\x82\xdc\x82\xb7\n",
    "       /Dmm/dd 月日の仮設定をします\n"};
inline constexpr SjisText kUsage6{
    "       /Sn     \x8e\x6e\x82\xdf\x82\xcc\x93\xfa\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xdc\x82\xb7\x81\x42\x93\x96\x93\xfa\x82\xa9\x82\xe7\x82\xcc\x8d\xb7\x82\xc5\x8e\x77\x92\xe8\n",
    "       /Sn     始めの日を指定します。当日からの差で指定\n"};
inline constexpr SjisText kUsage7{
    "       /En     \x8f\x49\x82\xed\x82\xe8\x82\xcc\x93\xfa\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xdc\x82\xb7\x81\x42\x93\x96\x93\xfa\x82\xa9\x82\xe7\x82\xcc\x8d\xb7\x82\xc5\x8e\x77\x92\xe8\n",
    "       /En     終わりの日を指定します。当日からの差で指定\n"};
inline constexpr SjisText kUsage8{
    "       /B      \x92\x61\x90\xb6\x93\xfa\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xc8\x82\xa2\n",
    "       /B      誕生日を表示しない\n"};
inline constexpr SjisText kUsage9{
    "       /Ffilename  \x83\x66\x81\x5b\x83\x5e\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xdc\x82\xb7\n",
    "       /Ffilename  データファイル名を指定します\n"};
inline constexpr SjisText kUsage10{
    "\ndefault : pirsut /S2 /E15\n",
    "\ndefault : pirsut /S2 /E15\n"};

/// --help adds this line before the last one of the usage text.
inline constexpr SjisText kUsageCheck{
    "       --check     \x95\x5c\x8e\xa6\x82\xb3\x82\xea\x82\xc8\x82\xa2\x8d\x73\x82\xc6\x82\xbb\x82\xcc\x82\xed\x82\xaf\x82\xf0\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\n",
    "       --check     表示されない行とそのわけを示します\n"};

/// --help adds these lines, after the --check line, for the outputs meant for other programs.
inline constexpr SjisText kUsageJson{
    "       --json      \x95\x5c\x8e\xa6\x82\xb7\x82\xe9\x93\xfa\x82\xf0JSON\x82\xc5\x8f\x91\x82\xab\x8f\x6f\x82\xb5\x82\xdc\x82\xb7\n",
    "       --json      表示する日をJSONで書き出します\n"};
inline constexpr SjisText kUsageCalendar{
    "       --ics       \x97\x5c\x92\xe8\x82\xf0iCalendar\x82\xc5\x8f\x91\x82\xab\x8f\x6f\x82\xb5\x82\xdc\x82\xb7\n",
    "       --ics       予定をiCalendarで書き出します\n"};

/// --help adds this line last of the long words.
inline constexpr SjisText kUsageHolidays{
    "       --holidays  \x8f\x6a\x93\xfa\x82\xf0\x90\xd4\x82\xc5\x8e\xa6\x82\xb5\x81\x41\x82\xbb\x82\xcc\x96\xbc\x91\x4f\x82\xf0\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\n",
    "       --holidays  祝日を赤で示し、その名前を表示します\n"};

/// --help adds this line after that of --holidays.
inline constexpr SjisText kUsageMonth{
    "       --month     \x8c\x8e\x82\xb2\x82\xc6\x82\xcc\x97\xef\x82\xf0\x97\x5c\x92\xe8\x82\xcc\x8f\xe3\x82\xc9\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\n",
    "       --month     月ごとの暦を予定の上に表示します\n"};

inline constexpr std::array kUsage{&kUsage1, &kUsage2, &kUsage3, &kUsage4, &kUsage5,
                                   &kUsage6, &kUsage7, &kUsage8, &kUsage9, &kUsage10};

/// The entry line: 8 blanks and white, the text, then a reset.
inline constexpr SjisText kEntryStart{
    "        \x1b[37m",
    "        \x1b[37m"};
inline constexpr SjisText kEntryEnd{
    "\x1b[m",
    "\x1b[m"};

/// The pager. The abort text's four blanks make it as wide as the prompt, so it covers it.
inline constexpr SjisText kPrompt{
    "\x1b[45m\x83\x4c\x81\x5b\x82\xf0\x82\xa8\x82\xb5\x82\xc4\x82\xcb\x81\x99\x1b[0m",
    "\x1b[45mキーをおしてね☆\x1b[0m"};
/// The prompt's line erased, from its start: a shorter line written there next leaves nothing of
/// the prompt beside it. The cursor stays behind the prompt while the key is waited for, so that
/// the prompt takes the screen's last row and no more.
inline constexpr SjisText kPromptErased{
    "\r\x1b[K",
    "\r\x1b[K"};
/// The same on a terminal that takes no control sequences (TERM=dumb): blanks as wide as the
/// prompt cover it.
inline constexpr SjisText kPromptBlankedOut{
    "\r                \r",
    "\r                \r"};
inline constexpr SjisText kAbortText{
    "\x1b[43m\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb7\x81\x99\x1b[0m    \n",
    "\x1b[43m中断します☆\x1b[0m    \n"};

/// The schedule check (--check). A reported line reads "<n>行目 ", a mark, a reason, ": " and
/// the line's text. The summary line is "<n>行を読みました: " and four labelled figures: lines that
/// show, that never show, switched off by the comma, and comments.
inline constexpr SjisText kCheckLineMark{
    "\x8d\x73\x96\xda ",
    "行目 "};
inline constexpr SjisText kCheckFaultMark{
    "\x95\x5c\x8e\xa6\x82\xb3\x82\xea\x82\xc8\x82\xa2: ",
    "表示されない: "};
inline constexpr SjisText kCheckNoteMark{
    "\x92\x8d\x88\xd3: ",
    "注意: "};
inline constexpr SjisText kCheckCapitalP{
    "\x91\xe5\x95\xb6\x8e\x9a\x82\xccP\x82\xcd\x94\xf2\x82\xce\x82\xb9\x82\xc8\x82\xa2\x82\xc5\x82\xb7",
    "大文字のPは飛ばせないです"};
inline constexpr SjisText kCheckSecondP{
    "\x94\xf2\x82\xce\x82\xb9\x82\xe9p\x82\xcd\x82\xd0\x82\xc6\x82\xc2\x82\xbe\x82\xaf\x82\xc5\x82\xb7",
    "飛ばせるpはひとつだけです"};
inline constexpr SjisText kCheckTooShort{
    "\x92\x5a\x82\xb7\x82\xac\x82\xc4\x93\xfa\x95\x74\x82\xaa\x93\xc7\x82\xdf\x82\xc8\x82\xa2\x82\xc5\x82\xb7",
    "短すぎて日付が読めないです"};
inline constexpr SjisText kCheckBadMonth{
    "\x8c\x8e\x82\xcd\x30\x31\x82\xa9\x82\xe7\x31\x32\x82\xa9\x81\x41*\x82\xc6\x8e\xfc\x8a\xfa\x82\xc5\x82\xb7",
    "月は01から12か、*と周期です"};
inline constexpr SjisText kCheckBadDay{
    "\x93\xfa\x82\xcd\x30\x31\x82\xa9\x82\xe7\x33\x31\x82\xcc\x93\xf1\x8c\x85\x82\xc5\x82\xb7",
    "日は01から31の二桁です"};
inline constexpr SjisText kCheckNoMonth{
    "\x8e\xfc\x8a\xfa\x82\xaa\x82\xc7\x82\xcc\x8c\x8e\x82\xe0\x91\x49\x82\xce\x82\xc8\x82\xa2\x82\xc5\x82\xb7",
    "周期がどの月も選ばないです"};
inline constexpr SjisText kCheckNoSuchDay{
    "\x91\x49\x82\xf1\x82\xbe\x8c\x8e\x82\xc9\x82\xbb\x82\xcc\x93\xfa\x82\xaa\x82\xc8\x82\xa2\x82\xc5\x82\xb7",
    "選んだ月にその日がないです"};
inline constexpr SjisText kCheckFullWidthDigits{
    "\x90\x94\x8e\x9a\x82\xaa\x91\x53\x8a\x70\x82\xc5\x82\xb7(\x94\xbc\x8a\x70\x82\xcc\x30\x82\xa9\x82\xe7\x39\x82\xc5\x8f\x91\x82\xab\x82\xdc\x82\xb7)",
    "数字が全角です(半角の0から9で書きます)"};
inline constexpr SjisText kCheckLeadingBlank{
    "\x8d\x73\x93\xaa\x82\xc9\x8b\xf3\x94\x92\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7(\x93\xfa\x95\x74\x82\xcd\x8d\x73\x82\xcc\x8d\xc5\x8f\x89\x82\xa9\x82\xe7\x8f\x91\x82\xab\x82\xdc\x82\xb7)",
    "行頭に空白があります(日付は行の最初から書きます)"};
inline constexpr SjisText kCheckPeriodOneDigit{
    "\x8e\xfc\x8a\xfa\x82\xcd\x88\xea\x8c\x85\x82\xc5\x82\xb7",
    "周期は一桁です"};
inline constexpr SjisText kCheckNoBlankAfterDate{
    "\x93\xfa\x95\x74\x82\xc6\x96\x7b\x95\xb6\x82\xcc\x8a\xd4\x82\xc9\x82\xcd\x8b\xf3\x94\x92\x82\xf0\x93\xfc\x82\xea\x82\xdc\x82\xb7(6\x83\x6f\x83\x43\x83\x67\x96\xda\x82\xcd\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb9\x82\xf1)",
    "日付と本文の間には空白を入れます(6バイト目は表示しません)"};
inline constexpr SjisText kCheckWideBlankAfterDate{
    "\x91\x53\x8a\x70\x82\xcc\x8b\xf3\x94\x92\x82\xf0\x8b\xe6\x90\xd8\x82\xe8\x82\xc6\x82\xb5\x82\xc4\x93\xc7\x82\xdd\x82\xdc\x82\xb7",
    "全角の空白を区切りとして読みます"};
inline constexpr SjisText kCheckTextAtSeparator{
    "\x93\xfa\x95\x74\x82\xc6\x96\x7b\x95\xb6\x82\xcc\x8a\xd4\x82\xc9\x8b\xf3\x94\x92\x82\xaa\x82\xc8\x82\xa2\x82\xc5\x82\xb7(6\x83\x6f\x83\x43\x83\x67\x96\xda\x82\xcc\x95\xb6\x8e\x9a\x82\xa9\x82\xe7\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7)",
    "日付と本文の間に空白がないです(6バイト目の文字から表示します)"};
inline constexpr SjisText kCheckRemovedByComma{
    "18\x83\x6f\x83\x43\x83\x67\x96\xda\x82\xcc\x83\x4a\x83\x93\x83\x7d\x82\xc5\x8f\xc1\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7",
    "18バイト目のカンマで消えています"};
inline constexpr SjisText kCheckLeapYearsOnly{
    "\x82\xa4\x82\xe9\x82\xa4\x94\x4e\x82\xc9\x82\xbe\x82\xaf\x95\x5c\x8e\xa6\x82\xb5\x82\xdc\x82\xb7",
    "うるう年にだけ表示します"};
inline constexpr SjisText kCheckOddMonthsOnly{
    "*1\x82\xcd\x8a\xef\x90\x94\x8c\x8e\x82\xbe\x82\xaf\x82\xc5\x82\xb7(\x96\x88\x8c\x8e\x82\xc8\x82\xe7*2\x82\xe0)",
    "*1は奇数月だけです(毎月なら*2も)"};
inline constexpr SjisText kCheckOddPeriod{
    "\x8e\xfc\x8a\xfa\x82\xaa\x90\x94\x8e\x9a\x82\xc5\x82\xc8\x82\xa2\x82\xc5\x82\xb7(\x91\x49\x82\xd4\x8c\x8e:",
    "周期が数字でないです(選ぶ月:"};
/// The note on a line that is not valid in the file's encoding, one for each encoding.
inline constexpr SjisText kCheckNotUtf8{
    "UTF-8\x82\xc6\x82\xb5\x82\xc4\x93\xc7\x82\xdf\x82\xc8\x82\xa2\x83\x6f\x83\x43\x83\x67\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7",
    "UTF-8として読めないバイトがあります"};
inline constexpr SjisText kCheckNotShiftJis{
    "Shift_JIS\x82\xc6\x82\xb5\x82\xc4\x93\xc7\x82\xdf\x82\xc8\x82\xa2\x83\x6f\x83\x43\x83\x67\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7",
    "Shift_JISとして読めないバイトがあります"};
inline constexpr SjisText kCheckLinesReadLabel{
    "\x8d\x73\x82\xf0\x93\xc7\x82\xdd\x82\xdc\x82\xb5\x82\xbd: ",
    "行を読みました: "};
inline constexpr SjisText kCheckShownLabel{
    "\x95\x5c\x8e\xa6\x82\xc5\x82\xab\x82\xe9 ",
    "表示できる "};
inline constexpr SjisText kCheckNeverShownLabel{
    "\x95\x5c\x8e\xa6\x82\xb3\x82\xea\x82\xc8\x82\xa2 ",
    "表示されない "};
inline constexpr SjisText kCheckSwitchedOffLabel{
    "\x83\x4a\x83\x93\x83\x7d\x82\xc5\x8f\xc1\x82\xb5\x82\xbd ",
    "カンマで消した "};
inline constexpr SjisText kCheckCommentsLabel{
    "\x83\x52\x83\x81\x83\x93\x83\x67\x82\xc6\x8b\xf3\x8d\x73 ",
    "コメントと空行 "};
/// The unit behind a figure of the summary, with the "、" that leads to the next one, and the
/// unit with the line end behind the last.
inline constexpr SjisText kCheckLinesUnitBetween{
    "\x8d\x73\x81\x41",
    "行、"};
inline constexpr SjisText kCheckLinesUnitLast{
    "\x8d\x73\n",
    "行\n"};

/// Every text above, for the test that re-encodes their readable forms.
inline constexpr std::array kAllTexts{
    &kTitleLine,
    &kSeparatorLine,
    &kYearMark,
    &kMonthMark,
    &kDayMark,
    &kWeekdayWord,
    &kNoFileMessage,
    &kBadOptionMessage,
    &kBadDateMessage,
    &kUsage1,
    &kUsage2,
    &kUsage3,
    &kUsage4,
    &kUsage5,
    &kUsage6,
    &kUsage7,
    &kUsage8,
    &kUsage9,
    &kUsage10,
    &kUsageCheck,
    &kUsageJson,
    &kUsageCalendar,
    &kUsageHolidays,
    &kUsageMonth,
    &kEntryStart,
    &kEntryEnd,
    &kPrompt,
    &kPromptErased,
    &kPromptBlankedOut,
    &kAbortText,
    &kCheckLineMark,
    &kCheckFaultMark,
    &kCheckNoteMark,
    &kCheckCapitalP,
    &kCheckSecondP,
    &kCheckTooShort,
    &kCheckBadMonth,
    &kCheckBadDay,
    &kCheckNoMonth,
    &kCheckNoSuchDay,
    &kCheckFullWidthDigits,
    &kCheckLeadingBlank,
    &kCheckPeriodOneDigit,
    &kCheckNoBlankAfterDate,
    &kCheckWideBlankAfterDate,
    &kCheckTextAtSeparator,
    &kCheckRemovedByComma,
    &kCheckLeapYearsOnly,
    &kCheckOddMonthsOnly,
    &kCheckOddPeriod,
    &kCheckNotUtf8,
    &kCheckNotShiftJis,
    &kCheckLinesReadLabel,
    &kCheckShownLabel,
    &kCheckNeverShownLabel,
    &kCheckSwitchedOffLabel,
    &kCheckCommentsLabel,
    &kCheckLinesUnitBetween,
    &kCheckLinesUnitLast};

// clang-format on

}  // namespace pirsut::texts

#endif  // PIRSUT_APP_TEXTS_H_
