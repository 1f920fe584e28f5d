// The table reader against the reference reader it replaced: the same tables, counts, progress
// and refusals on the fuzz corpus and on generated texts, odd and malformed ones included.
#include "shell/foundation/lua_text_reader_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell/foundation/lua_text_reader.h"
#include "shell/foundation/lua_text_table.h"
#include "testing/files.h"

namespace Common::Utils {
namespace {

using reference::ReferenceTable;

// The whole tree with every count, so one comparison covers entries, order and counts.
std::string Describe(const LuaTextTable& table) {
  // Counts go through the float accessors here, and the other overload casts its integers to float
  // first, so both sides round alike before they are printed.
  std::string out = "[" + std::to_string(table.TotalParse()) + " " +
                    std::to_string(table.CurrentPares()) + " " +
                    std::to_string(table.TotalWrite()) + "]";
  for (const auto& [key, value] : table.Value()) {
    // An entry without text prints "k=<absent>;" and an empty one "k=;", so the two cannot pass
    // for each other.
    out += std::string(key) + (value ? "=" + std::string(*value) : "=<absent>") + ";";
  }
  // Scalars and sub-tables sit in separate maps, so the order is compared within each kind, not
  // between the kinds.
  for (const auto& [key, sub] : table.Table()) out += std::string(key) + "{" + Describe(*sub) + "}";
  return out;
}

// Must print the same format as the overload above, character for character: the two strings are
// compared whole, so a change to one needs the same change in the other.
std::string Describe(const ReferenceTable& table) {
  std::string out = "[" + std::to_string(static_cast<float>(table.m_uTotalParse)) + " " +
                    std::to_string(static_cast<float>(table.m_uCurrentPares)) + " " +
                    std::to_string(static_cast<float>(table.m_iTotalWrite)) + "]";
  for (const auto& [key, value] : table.m_dictValue) {
    out += key + (value ? "=" + *value : "=<absent>") + ";";
  }
  for (const auto& [key, sub] : table.m_dictTable) out += key + "{" + Describe(*sub) + "}";
  return out;
}

// What one reader makes of a text: the tree, or that it refused the text.
template <class Parse>
std::string Outcome(Parse&& parse) {
  // Only std::invalid_argument counts as a refusal, and its message is not compared; an exception
  // of another type escapes and fails the test.
  try {
    return Describe(*parse());
  } catch (const std::invalid_argument&) {
    return "<refused>";
  }
}

// The progress an asynchronous parse ends with: current, fraction and done.
std::string ProgressOf(float current, float progress, bool done) {
  // std::to_string prints six decimals, so 3 of 4 units gives "3.000000 0.750000".
  return std::to_string(current) + " " + std::to_string(progress) + (done ? " done" : "");
}

void ExpectSameAsReference(const std::string& text) {
  // Adds the escaped input to every failure reported in this scope, without which a random text
  // could not be read off the output.
  SCOPED_TRACE(::testing::PrintToString(text));
  EXPECT_EQ(Outcome([&] { return LuaTextTable::ParseFromString(text); }),
            Outcome([&] { return reference::ParseFromString(text); }));
  // The Ex form first cuts the text to its outer braces, so the same input takes a different path:
  // "}{" has no "}" after its "{" and must be refused here.
  EXPECT_EQ(Outcome([&] { return LuaTextTable::ParseFromStringEx(text); }),
            Outcome([&] { return reference::ParseFromStringEx(text); }));
  // Comparing the stripped text on its own tells a stripping mismatch from one in the walk.
  EXPECT_EQ(reference::Strip(text), LuaTextReader::Strip(text));
}

// The asynchronous parse reports progress as it goes: it must end where the reference's
// reports end.
void ExpectSameProgressAsReference(const std::string& text) {
  SCOPED_TRACE(::testing::PrintToString(text));
  std::shared_ptr<ParseResult> result;
  // A refusal surfaces on this thread, from the call itself, so it can be caught here; the
  // reference must then refuse the same text.
  try {
    result = LuaTextTable::ParseFromStringAsync(text);
  } catch (const std::invalid_argument&) {
    EXPECT_THROW(reference::ParseFromString(text), std::invalid_argument);
    return;
  }
  // Built with the total of the real result, so both fractions have the same divisor and only the
  // reported counts can make them differ.
  ResultProgress expected(result->Total());
  const auto table = reference::ParseFromString(
      text, [&expected](float value) { return expected._Update(value); });
  while (!result->IsEnded()) std::this_thread::yield();
  // The worker sets the ended flag last, so counters and table are final by now. Waiting for
  // IsDone could hang, as some texts end without ever being done.
  EXPECT_EQ(ProgressOf(result->Current(), result->Progress(), result->IsDone()),
            ProgressOf(expected.m_fCurrent, expected.m_fProgress, expected.m_bIsDone));
  EXPECT_EQ(Describe(*result->Obj()), Describe(*table));
}

// Pieces that exercise every rule of the reader, malformed and Unicode ones among them.
const std::vector<std::string>& Pieces() {
  // Pieces may join into something new: a lone "\xC3" followed by "\x80" makes one valid
  // character, and "--[[" with a later "]]" makes a block comment.
  static const std::vector<std::string> pieces = {
      "a",
      "key",
      "1",
      "=",
      ",",
      ",,",
      "{",
      "}",
      "{}",
      "[",
      "]",
      "[1]",
      "[\"k\"]",
      "['k']",
      "\"",
      "'",
      "\"x y\"",
      "\"a,b\"",
      "--",
      "-- c\n",
      "--[[",
      "]]",
      "[[",
      "\n",
      "\r\n",
      " ",
      "\t",
      "\v\f",
      "-",
      "-5",
      "\xC2\xA0",
      "\xC2\x85",
      "\xE3\x80\x80",
      "\xE2\x80\xA8",
      "\xC3\xA9",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\x80",
      "\xFF",
      "\xF0\x9F",
      "\xE2\x82",
      "\xC3",
      "t={",
      "},",
      "=\"",
      "\",",
      "true",
      "x=1,",
      "[\"\"]=",
      "[\"]",
      "\"[",
      "{\"",
      "\"{",
  };
  return pieces;
}

std::string RandomText(std::mt19937& random, std::size_t pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, Pieces().size() - 1);
  std::string text;
  // Pieces are drawn with replacement, so `pieces` counts draws, not bytes or distinct pieces.
  for (std::size_t i = 0; i < pieces; ++i) text += Pieces()[pick(random)];
  return text;
}

// Well-formed text as the writer lays it out, with repeated keys, keyless entries and nesting.
std::string RandomTable(std::mt19937& random, int depth) {
  // One range of 0 to 9 serves three draws: up to nine entries, one of the four keys k0 to k3,
  // which makes repeats common, and the kind of entry.
  std::uniform_int_distribution<int> choice(0, 9);
  std::string text = "{\n";
  const int entries = choice(random);
  for (int i = 0; i < entries; ++i) {
    const std::string key = "k" + std::to_string(choice(random) % 4);
    switch (choice(random) % 5) {
      case 0:
        text += "  [\"" + key + "\"] = \"v " + std::to_string(i) + "\",\n";
        break;
      case 1:
        // The newline ends the comment; without it the entries that follow would belong to the
        // note.
        text += "  " + key + " = " + std::to_string(i) + ", -- note\n";
        break;
      case 2:
        text += "  \"keyless\",\n";
        break;
      default:
        // Kinds 3 and 4 both land here, four draws in ten. At depth 0 an empty keyless table ends
        // the recursion, so a call with depth 3 nests at most five braces.
        text += depth > 0 ? "  " + key + " = " + RandomTable(random, depth - 1) + ",\n" : "  {},\n";
    }
  }
  return text + "}";
}

TEST(LuaTextReaderReference, AgreesOnRandomAndMalformedTexts) {
  // The fixed seed repeats the same texts on every run with one standard library; the
  // distributions may differ between libraries.
  std::mt19937 random(20261226);
  for (int round = 0; round < 3000; ++round) {
    // Lengths cycle through 1 to 40 pieces, 75 rounds of each.
    ExpectSameAsReference(RandomText(random, 1 + round % 40));
  }
}

TEST(LuaTextReaderReference, AgreesOnWellFormedTablesWithRepeatedKeys) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string body = RandomTable(random, 3);
    ExpectSameAsReference("Cfg = " + body + "\n");
    // Without its outer braces the body is a bare list of entries; the Ex form then cuts at
    // whatever inner braces remain, or refuses when there are none.
    ExpectSameAsReference(body.substr(1, body.size() - 2));
  }
}

// Text above ASCII before, after or inside a table, so that only some parts of the stripped text
// count one unit per byte.
TEST(LuaTextReaderReference, AgreesWhereOnlyPartsOfTheTextAreAscii) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const std::string body = RandomTable(random, 3);
    std::string inside = body;
    for (int piece = 0; piece <= round % 3; ++piece) {
      // The offset counts bytes, so a later insertion can split an earlier character and leave
      // malformed UTF-8. The two characters take three and four bytes but one and two UTF-16
      // units.
      inside.insert(std::uniform_int_distribution<std::size_t>(0, inside.size())(random),
                    piece % 2 ? "\xE2\x82\xAC" : "\xF0\x9F\x98\x80");
    }
    // The first literal is split because a hex escape takes every hex digit after it: "\xBFCfg"
    // would read the C as part of the escape.
    for (const std::string& text : {"\xEF\xBB\xBF"
                                    "Cfg = " +
                                        body + "\n",
                                    "Cfg\xC3\xA9 = " + body + " --\xF0\x9F\x98\x80", inside}) {
      ExpectSameAsReference(text);
      // Each progress check starts a worker thread; one round in ten makes 60 of them.
      if (round % 10 == 0) ExpectSameProgressAsReference(text);
    }
  }
}

TEST(LuaTextReaderReference, AgreesOnDeepNestingAndUnmatchedBraces) {
  // The last two depths straddle the limit: kMaxDepth braces are still accepted, one more is
  // refused.
  for (const int depth : {1, 2, 50, LuaTextTable::kMaxDepth, LuaTextTable::kMaxDepth + 1}) {
    ExpectSameAsReference(std::string(depth, '{') + std::string(depth, '}'));
    // Only half of the braces are closed: 50 opened, 25 closed.
    ExpectSameAsReference(std::string(depth, '{') + "a=1," + std::string(depth / 2, '}'));
    std::string text = "a={},";
    // Each pass wraps the text in a second "a" beside an empty first one, so a repeated sub-table
    // must be skipped at every level. The cap of 150 passes keeps the nesting at 151, under the
    // limit.
    for (int i = 0; i < depth && i < 150; ++i) text = "a={},a={" + text + "},";
    ExpectSameAsReference(text);
  }
  for (const char* text : {"}{", "}}{{", "a={\xC3\xA9", "a={b=\xF0\x9F\x98\x80", "{", "}",
                           "\"{\"{}", "s=\"{a}\",{x=1,}", "a={b={c=1,},b={d=2,},},"}) {
    ExpectSameAsReference(text);
  }
}

// Long stretches of plain ASCII: runs of every white-space character and of the control
// characters around them (which stay), quotes and commas crossing every alignment.
std::string RandomLongText(std::mt19937& random, std::size_t length) {
  // The explicit length 8 is needed because the last literal starts with NUL, where a plain C
  // string would end.
  static const std::string alphabet = std::string("abcXYZ019_[]=,{}\"'.;:+") + " \t\n\v\f\r" +
                                      std::string("\x00\x01\x08\x0E\x1F\x7F !", 8);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> run(1, 20);
  std::string text;
  // A run may pass the requested length by up to 19 characters.
  while (text.size() < length)
    text.append(static_cast<std::size_t>(run(random)), alphabet[pick(random)]);
  return text;
}

TEST(LuaTextReaderReference, AgreesOnLongTexts) {
  std::mt19937 random(404);
  for (int round = 0; round < 100; ++round) {
    // Requested lengths go from 64 to 4123; a step of 41 moves the remainder modulo 8 by one each
    // round.
    ExpectSameAsReference(RandomLongText(random, 64 + 41 * static_cast<std::size_t>(round)));
  }
  for (int round = 0; round < 40; ++round) ExpectSameAsReference(RandomText(random, 400));
  // A string holding commas and an odd quote runs on over many words of the text.
  std::string runOn = "a=\"" + std::string(300, 'x');
  // The filler grows from 0 to 69 characters and starts over, so commas and single quotes keep
  // shifting against word boundaries.
  for (int i = 0; i < 200; ++i)
    runOn += ",y'z" + std::string(static_cast<std::size_t>(i % 70), 'w');
  // The double quote closes only here; a reader that lost track of it would differ on b.
  ExpectSameAsReference(runOn + "\",b=1,");
}

TEST(LuaTextReaderReference, AgreesOnLargeTablesWithRepeatedKeys) {
  std::mt19937 random(5);
  // 6000 entries share 3001 possible names, so repeats are certain.
  std::uniform_int_distribution<int> key(0, 3000);
  std::string text = "Big = {\n";
  for (int i = 0; i < 6000; ++i) {
    const std::string name = "key_" + std::to_string(key(random));
    // Twelve of the entries are sub-tables of 2000 lines each, whose names may also occur as
    // scalars.
    if (i % 500 == 0) {
      text += "    [\"" + name + "\"] = {\n";
      for (int j = 0; j < 2000; ++j)
        text += "        [" + std::to_string(key(random)) + "] = \"v\",\n";
      text += "    },\n";
    } else {
      text += "    [\"" + name + "\"] = " + std::to_string(i) + ",\n";
    }
  }
  ExpectSameAsReference(text + "}\n");
}

TEST(LuaTextReaderReference, AgreesOnProgress) {
  std::mt19937 random(99);
  for (int round = 0; round < 200; ++round) {
    ExpectSameProgressAsReference(round % 2 ? RandomText(random, 30) : RandomTable(random, 2));
  }
  // The second "a" is skipped whole, so this parse ends without being done.
  ExpectSameProgressAsReference("a={x=1,},a={y=2,},b=3,");
  // 19 bytes but 16 UTF-16 units, so progress counted in bytes would show.
  ExpectSameProgressAsReference("t={\xC3\xA9=1,},u=\"\xF0\x9F\x98\x80\",");
}

TEST(LuaTextReaderReference, AgreesOnTheFuzzCorpus) {
  const std::filesystem::path corpus = TARNWICK_LUA_TEXT_FUZZ_CORPUS;
  // Iterating a missing directory would throw, so the test is skipped instead.
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(entry.path());
    // Built from iterators, so NUL bytes in a corpus file are kept.
    ExpectSameAsReference(std::string(bytes.begin(), bytes.end()));
  }
}

}  // namespace
}  // namespace Common::Utils
