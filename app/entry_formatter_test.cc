// The formatters of the listing and of --json, used from several threads at once, as the parts of
// a large file are read.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/json_output.h"
#include "app/listing.h"
#include "app/window.h"
#include "terminal/console_encoder.h"
#include "text/encoding.h"

namespace pirsut {
namespace {

// Entry texts of every kind of byte: ASCII, colour and other escapes, Shift_JIS and UTF-8
// characters, bytes that begin none, CR LF and LF line ends, short and longer than a run holds.
std::vector<std::string> entryTexts() {
  static constexpr std::array<std::string_view, 12> kTokens{
      "abc ",         "\x1b[33m", "\x1b[m",   "\x1b",   "\x93\xfa", "\xab",
      "\xe6\x97\xa5", "\x80",     "\xc2\x9b", "\t\"\\", "\r",       "\xfd"};
  std::vector<std::string> texts;
  std::uint32_t seed = 4;
  for (int i = 0; i < 400; ++i) {
    std::string text;
    const int tokens = i % 3 == 0 ? 200 : i % 40;
    for (int t = 0; t < tokens; ++t) {
      seed = seed * 1103515245u + 12345u;
      text += kTokens[(seed >> 16) % kTokens.size()];
    }
    text += i % 2 == 0 ? "\n" : "\r\n";
    texts.push_back(text);
  }
  return texts;
}

// What `formatter` makes of every text: whole, in place, and in pieces cut after each "abc ".
std::string madeOf(const EntryFormatter& formatter, const std::vector<std::string>& texts,
                   TextEncoding encoding) {
  std::string made;
  std::array<char, 300> room{};
  for (const std::string& text : texts) {
    formatter.formatEntry(text, encoding, made);
    made += '|';
    const std::size_t size = formatter.formatEntryInto(text, encoding, room);
    if (size != EntryFormatter::kDoesNotFit) made.append(room.data(), size);
    made += '|';
    EntryFormatter::PieceCarry carry;
    EntryFormatter::Part part = EntryFormatter::Part::kFirst;
    std::string_view rest = text;
    for (;;) {
      const std::size_t cut = rest.find("abc ");
      const std::string_view piece = rest.substr(0, cut == std::string_view::npos ? cut : cut + 4);
      rest.remove_prefix(piece.size());
      if (rest.empty()) part = EntryFormatter::Part::kLast;
      formatter.formatPiece(piece, encoding, part, carry, made);
      if (part == EntryFormatter::Part::kLast) break;
      part = EntryFormatter::Part::kMiddle;
    }
    made += '\n';
  }
  return made;
}

// A formatter keeps nothing between calls: threads that format at once, each the same texts
// many times, make what one thread alone makes.
TEST(EntryFormatter, SeveralThreadsAtOnceMakeWhatOneMakes) {
  ConsoleEncoder utf8;
  ASSERT_TRUE(utf8.setTarget("C.UTF-8", "UTF-8"));
  const EntryLineFormatter asItIs{OutputConversion{}};
  const EntryLineFormatter toUtf8{utf8.conversion()};
  const JsonEntryFormatter json;
  const std::vector<std::string> texts = entryTexts();
  for (const EntryFormatter* formatter :
       std::initializer_list<const EntryFormatter*>{&asItIs, &toUtf8, &json}) {
    for (const TextEncoding encoding : {TextEncoding::kShiftJis, TextEncoding::kUtf8}) {
      const std::string alone = madeOf(*formatter, texts, encoding);
      std::atomic<int> differing = 0;
      std::vector<std::thread> threads;
      threads.reserve(6);
      for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
          for (int round = 0; round < 8; ++round) {
            if (madeOf(*formatter, texts, encoding) != alone) ++differing;
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      EXPECT_EQ(differing.load(), 0) << static_cast<int>(encoding);
    }
  }
}

}  // namespace
}  // namespace pirsut
