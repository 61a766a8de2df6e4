/*
 * Finds the birthday word in entry texts and hands out the rest of long lines. A text complete in
 * the line's first bytes is searched once and the answer kept; one that goes on is followed by a
 * BirthdaySearch, which isBirthday seeds and nextPiece feeds. For a stream whose encoding is open,
 * the same line is read separately as each encoding.
 */
#include "schedule/record_reader.h"

#include "schedule/line_encoding.h"
#include "schedule/texts.h"

namespace pirsut {

bool isBirthdayEntry(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf8) {
    return text.find(texts::kBirthdayWord.readable) != std::string_view::npos;
  }
  const std::string_view word = texts::kBirthdayWord.bytes;
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, word.size(), word) == 0) return true;
    // A trail byte can equal 0x92, the word's first byte in Shift_JIS, so stepping by whole
    // characters prevents a match starting mid-character.
    at += isShiftJisLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
  }
  return false;
}

void BirthdaySearch::add(std::string_view piece) {
  if (found_) return;
  const std::string_view word =
      encoding_ == TextEncoding::kUtf8 ? texts::kBirthdayWord.readable : texts::kBirthdayWord.bytes;
  joined_.assign(carry_);
  joined_.append(piece);
  const std::string_view text = joined_;
  if (encoding_ == TextEncoding::kUtf8) {
    found_ = text.find(word) != std::string_view::npos;
    // One byte less than the word is enough: a full word would have been found already. The cut
    // may split a character, which a UTF-8 byte search tolerates.
    const std::size_t keep = text.size() < word.size() ? text.size() : word.size() - 1;
    carry_.assign(text.substr(text.size() - keep));
    return;
  }
  // The word may start at any boundary within its length of the end: the carry starts at the
  // first of them.
  std::size_t keepFrom = text.size();
  // With the 6-byte Shift_JIS word and 20 bytes of text, tail is 15; if a two-byte character
  // starts at 14, the carry starts at 16.
  const std::size_t tail = text.size() < word.size() ? 0 : text.size() - (word.size() - 1);
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, word.size(), word) == 0) {
      found_ = true;
      return;
    }
    if (at >= tail && keepFrom == text.size()) keepFrom = at;
    at += isShiftJisLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
  }
  carry_.assign(text.substr(keepFrom));
}

std::string_view entryPiece(std::string_view bytes, bool& ended) {
  const std::size_t zero = bytes.find('\0');
  if (zero == std::string_view::npos) return bytes;
  ended = true;
  return bytes.substr(0, zero);
}

bool RecordReader::isBirthday() {
  if (!textInPieces_) {
    if (!birthdayKnown_) {
      birthday_ = isBirthdayEntry(text(), encoding_);
      birthdayKnown_ = true;
    }
    return birthday_;
  }
  // Seeding waits for the first call, and nextPiece feeds only a running search, so pieces taken
  // earlier would be missed.
  if (!searching_) {
    search_ = BirthdaySearch(encoding_);
    search_.add(text());
    searching_ = true;
  }
  return search_.found();
}

bool RecordReader::nextPiece(RecordPiece& piece) {
  if (!goesOn_) return false;
  piece = {};
  if (file_.nextPiece(piece.bytes)) {
    piece.lineEnds = !file_.lineGoesOn();
  } else {
    piece.lineEnds = true;  // the data ended where a piece was cut, or a read failed
  }
  // Cleared with the last piece, so the next call returns false without reading into the following
  // line.
  goesOn_ = !piece.lineEnds;
  if (!textEnded_) {
    bool ended = false;
    piece.text = entryPiece(piece.bytes, ended);
    piece.textEnds = ended || piece.lineEnds;
    textEnded_ = piece.textEnds;
    if (searching_) search_.add(piece.text);
  }
  return true;
}

std::string_view RecordReader::lineIn(TextEncoding encoding) const {
  std::string_view line = line_;
  if (open_ && number_ == 1 && encoding == TextEncoding::kUtf8 &&
      line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
  }
  return line;
}

RecordReading RecordReader::readingAs(TextEncoding encoding) const {
  const std::string_view line = lineIn(encoding);
  RecordReading reading;
  reading.days = record::recordDaysAndText(line, encoding, reading.text);
  // Comparing with line_ works even when a byte-order mark was dropped, since that moves only the
  // start and endsInHead compares ends.
  reading.textGoesOn = goesOn_ && reading.days.shows() && !endsInHead(line_, reading.text);
  return reading;
}

bool RecordReader::sameFieldsInBothReadings() const {
  const std::string_view fields = record::recordStart(line_).substr(0, record::kDayFieldEnd);
  // Equal sizes mean no byte-order mark was removed, so both readings start at the same byte.
  return lineIn(TextEncoding::kUtf8).size() == line_.size() &&
         firstByteAbove127(fields) == fields.size();
}

}  // namespace pirsut
