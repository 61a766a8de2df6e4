// The streaming reader against the whole-line judge: a file's lines read in pieces, each line
// compared with what the layout, the entry text, the birthday word and the encoding make of it
// whole, and the check's findings on the file with those of each whole line.
//
// Input: a first byte for the length of a line of "#" put before the lines (from 400 bytes below
// a block of the reader to 112 above), so that they start at every place around its block edge;
// a second byte that, when it is not 0, stretches every line to about a piece's length (from 128
// bytes below it to 127 above): when it is odd by repeating the line's bytes, so that each is cut
// into pieces at every place of its characters, when it is even by putting "x" bytes behind its
// first 6, so that its rest (a birthday word, a zero byte) comes once, where a piece is cut; then
// the file's lines. The file's encoding is what its vote decides.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/check.h"
#include "schedule/check.h"
#include "schedule/encoding_vote.h"
#include "schedule/line_encoding.h"
#include "schedule/record.h"
#include "schedule/scan.h"
#include "schedule/schedule_file.h"
#include "text/encoding.h"
#include "text/line_end.h"

namespace {

using pirsut::ScheduleFile;
using pirsut::TextEncoding;
using pirsut::fuzz::check;

class ScratchFile {
 public:
  ScratchFile()
      : path_((std::filesystem::temp_directory_path() /
               ("pirsut_fuzz_reader_" + std::to_string(getpid()) + ".dat"))
                  .string()) {}
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::string& write(const std::string& bytes) {
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file << bytes;
    return path_;
  }

 private:
  std::string path_;
};

// The lines of `bytes` as the reader hands them out whole, the last one without a line feed.
std::vector<std::string> linesOf(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t feed = bytes.find('\n');
    const std::size_t length = feed == std::string_view::npos ? bytes.size() : feed + 1;
    lines.emplace_back(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return lines;
}

std::string stretched(std::string_view line, std::size_t length, bool repeated) {
  const bool fed = !line.empty() && line.back() == '\n';
  if (fed) line.remove_suffix(1);
  if (line.empty()) return fed ? "\n" : "";
  std::string out;
  if (repeated) {
    while (out.size() < length) out.append(line.substr(0, length - out.size()));
  } else {
    const std::size_t head = line.size() < 6 ? line.size() : 6;
    out.append(line.substr(0, head));
    if (line.size() < length) out.append(length - line.size(), 'x');
    out.append(line.substr(head));
  }
  if (fed) out += '\n';
  return out;
}

// Whether a piece that does not end its line `line` but is cut from it at `end` is cut where the
// encoding lets it: after a whole character (in UTF-8, no lead byte among the last three bytes
// whose character runs past the cut), and never between a carriage return and a line feed. A
// carriage return of its own ends a piece only before another; in Shift_JIS a lead byte may take
// one as its second byte, and where every character of a piece is such a pair, one ends it.
bool endsAtBoundary(std::string_view line, std::size_t end, TextEncoding encoding) {
  if (end == 0 || end >= line.size()) return false;
  if (line[end - 1] == '\r' && line[end] == '\n') return false;
  if (encoding == TextEncoding::kUtf8) {
    if (line[end - 1] == '\r' && line[end] != '\r') return false;
    for (std::size_t back = 1; back <= 3 && back <= end; ++back) {
      const auto byte = static_cast<unsigned char>(line[end - back]);
      if ((byte & 0xc0) == 0x80) continue;
      const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
      return length <= back;
    }
    return true;
  }
  std::size_t at = 0;
  std::size_t length = 0;  // of the character that ends at `at`
  while (at < end) {
    length = pirsut::isShiftJisLeadByte(static_cast<unsigned char>(line[at])) ? 2 : 1;
    at += length;
  }
  if (line[end - 1] == '\r' && line[end] != '\r' && length == 1) return false;
  return at == end;
}

// The check's findings as "line:reason:text", the text of a line in pieces joined; the note on
// "*1" records is left out, as it hangs on the other lines of the file.
class Findings final : public pirsut::CheckSink {
 public:
  void finding(const pirsut::CheckFinding& finding) override {
    if (finding.reason == pirsut::CheckReason::kOddMonthsOnly) return;
    list += std::to_string(finding.lineNumber) + ":" +
            std::to_string(static_cast<int>(finding.reason)) + ":";
    list += finding.inPieces ? pieces : std::string{finding.text};
    list += '\n';
  }
  void textPiece(std::string_view piece) override { pieces += piece; }
  void lineDone() override { pieces.clear(); }

  std::string list;
  std::string pieces;
};

bool sameDays(const pirsut::record::RecordDays& a, const pirsut::record::RecordDays& b) {
  return a.months == b.months && a.day == b.day && a.verdict == b.verdict && a.period == b.period;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t padding = ScheduleFile::kBlockSize - 400 + std::size_t{data[0]} * 2;
  const std::size_t stretch = data[1];
  const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::vector<std::string> lines{std::string(padding, '#') + "\n"};
  for (const std::string& line : linesOf(body)) {
    lines.push_back(
        stretch == 0 ? line
                     : stretched(line, ScheduleFile::kPieceSize - 128 + stretch, stretch % 2 == 1));
  }
  std::string bytes;
  for (const std::string& line : lines) bytes += line;
  static ScratchFile scratch;
  const std::string path = scratch.write(bytes);
  ScheduleFile file;
  check(file.open(path), "a file that was written opens");

  // The encoding is that of a vote over the whole lines, stopped as the reader's is.
  pirsut::EncodingVote vote(bytes.size());
  for (const std::string& line : lines) {
    if (vote.decided()) break;
    vote.count(line);
  }
  const TextEncoding encoding = file.encoding();
  check(encoding == vote.outcome(), "the vote over pieces decides as over whole lines");

  for (int pass = 0; pass < 2; ++pass) {
    file.startPass();
    std::size_t index = 0;
    std::string_view head;
    while (file.nextLine(head)) {
      check(index < lines.size(), "no more lines than the file has");
      const std::string& line = lines[index++];
      check(head.size() <= ScheduleFile::kPieceSize, "a piece is no longer than a piece");
      check(!file.lineGoesOn() || head.size() >= ScheduleFile::kHeadSize,
            "the first piece holds the record's layout");
      // The view holds only until the next piece.
      const pirsut::record::RecordDays headDays = pirsut::record::recordDays(head, encoding);
      std::string gathered{head};
      pirsut::LineClassifier classifier;
      classifier.add(head);
      const std::string_view text = pirsut::record::entryText(head, encoding);
      bool ended = text.data() + text.size() != head.data() + head.size();
      std::string streamedText{text};
      pirsut::BirthdaySearch search(encoding);
      search.add(text);
      std::string_view piece;
      // The line may still end with the piece that filled a piece's length: only a piece that
      // comes after the cut proves that it did not.
      while (file.lineGoesOn()) {
        if (!file.nextPiece(piece)) break;
        check(endsAtBoundary(line, gathered.size(), encoding),
              "a piece is cut at a character boundary, not in a line end");
        check(!piece.empty() && piece.size() <= ScheduleFile::kPieceSize,
              "a piece holds bytes, no more than a piece");
        gathered += piece;
        classifier.add(piece);
        if (!ended) {
          const std::string_view part = pirsut::entryPiece(piece, ended);
          streamedText += part;
          search.add(part);
        }
      }
      check(gathered == line, "the pieces make the line");
      check(classifier.outcome() == pirsut::classifyLine(line),
            "the encoding of a line in pieces is that of the whole line");
      check(sameDays(headDays, pirsut::record::recordDays(line, encoding)),
            "the first piece judges the record as the whole line does");
      const std::string_view wholeText = pirsut::record::entryText(line, encoding);
      check(streamedText == wholeText, "the entry text in pieces is the whole line's");
      check(search.found() == pirsut::isBirthdayEntry(wholeText, encoding),
            "the birthday word is found over pieces as in the whole text");
    }
    check(!file.readFailed(), "no read fails");
    check(index == lines.size(), "every line is read");
  }
  Findings findings;
  pirsut::checkSchedule(file, findings);
  std::string expected;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view shown = pirsut::withoutLineEnd(lines[index]);
    for (const pirsut::CheckReason reason : pirsut::judgeLine(lines[index], encoding).reasons) {
      if (reason == pirsut::CheckReason::kOddMonthsOnly) continue;
      expected += std::to_string(index + 1) + ":" + std::to_string(static_cast<int>(reason)) + ":";
      expected += shown.substr(0, shown.find('\0'));
      expected += '\n';
    }
  }
  check(findings.list == expected, "the check finds in pieces what it finds in whole lines");
  check(file.close() == 0, "the file closes");

  // Opened to be voted on by the pass that reads it, the file comes to the same encoding there.
  ScheduleFile counted;
  check(counted.open(path, pirsut::StreamPasses::kAny, pirsut::EncodingVoteAt::kFirstPass),
        "a file that was written opens");
  std::string_view line;
  while (counted.nextLine(line)) {
  }
  check(!counted.readFailed() && !counted.encodingAssumed() && counted.encoding() == encoding,
        "the pass that counts the vote decides as the vote before the passes");
  check(counted.close() == 0, "the file closes");
  return 0;
}
