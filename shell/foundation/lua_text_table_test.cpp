#include "shell/foundation/lua_text_table.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/files.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries Scalars(const LuaTextTable& table) {
  Entries out;
  for (const auto& [key, value] : table.Value()) out.emplace_back(key, value.value_or("<absent>"));
  return out;
}

std::vector<std::string> TableKeys(const LuaTextTable& table) {
  std::vector<std::string> out;
  for (const auto& entry : table.Table()) out.emplace_back(entry.first);
  return out;
}

// The whole tree in one line, so a round trip compares everything at once.
std::string Dump(const LuaTextTable& table) {
  std::string out;
  for (const auto& [key, value] : table.Value()) {
    out += std::string(key) + "=" + std::string(value.value_or("")) + ";";
  }
  for (const auto& [key, sub] : table.Table()) out += std::string(key) + "{" + Dump(*sub) + "}";
  return out;
}

struct ReaderCase {
  const char* name;
  const char* text;
  Entries scalars;
  std::vector<std::string> tables;
};

class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, ReadsScalarsAndSubTables) {
  const ReaderCase& c = GetParam();
  const auto table = LuaTextTable::ParseFromString(c.text);
  EXPECT_EQ(Scalars(*table), c.scalars);
  EXPECT_EQ(TableKeys(*table), c.tables);
}

INSTANTIATE_TEST_SUITE_P(
    LuaTextTable, ReaderCases,
    ::testing::Values(
        ReaderCase{"QuotedComma", "a=\"x, y\",", {{"a", "x,y"}}, {}},
        ReaderCase{"KeylessScalarsShareTheEmptyKey", "\"p\",\"q\",", {{"", "p"}}, {}},
        ReaderCase{"KeylessSubTablesAreNumbered", "{1,},{2,},", {}, {"1", "2"}},
        ReaderCase{"FirstKeyWins", "x=1,x=2,", {{"x", "1"}}, {}},
        ReaderCase{"ScalarWithoutCommaIsDropped", "x=1", {}, {}},
        ReaderCase{
            "BracketedAndBareKeysAgree", "[1]=\"x\",[\"n\"]=2,n=3,", {{"1", "x"}, {"n", "2"}}, {}},
        ReaderCase{"SingleQuotedKeyKeepsQuotes", "['k']=1,", {{"'k'", "1"}}, {}},
        ReaderCase{"EmptyBracketedKey", "[\"\"]=\"v\",", {{"", "v"}}, {}},
        ReaderCase{"TwoCommasStoreEmptyValue", ",,", {{"", ""}}, {}},
        ReaderCase{"WhiteSpaceIsRemovedEverywhere",
                   "a = \"x y\" ,\r\n\tb\xC2\xA0=\xE3\x80\x80 2,",
                   {{"a", "xy"}, {"b", "2"}},
                   {}},
        ReaderCase{"LineAndBlockComments",
                   "a=1,-- note\nb=2,--[[ one\n]] x=9, --[[ two ]]c=3,",
                   {{"a", "1"}, {"b", "2"}, {"c", "3"}},
                   {}},
        ReaderCase{"CommentOnLastLineStays", "a=1,--b=2,", {{"a", "1"}, {"--b", "2"}}, {}},
        ReaderCase{"DoubleQuotesProtectBraces", "s=\"{a}\",", {{"s", "{a}"}}, {}},
        ReaderCase{"SingleQuotesDoNot", "s='{a}',", {}, {"s"}},
        ReaderCase{"ApostropheRunsTokenOn", "a=\"it's\",b=2,", {{"it's\",b", "2"}}, {}},
        ReaderCase{"HyphensInValueStartAComment", "a=\"x--y\",\nb=2,", {{"xb", "2"}}, {}},
        ReaderCase{"UnmatchedBraceClosesAtLastCharacter", "a={b=1,", {}, {"a"}},
        ReaderCase{"UnmatchedBraceAtEndIsEmpty", "a={", {}, {"a"}},
        ReaderCase{"RepeatedSubTableIsSkippedWhole", "t={a=1,},t={b=2,},", {}, {"t"}},
        ReaderCase{"RepeatedSubTableKeepsNothingInTheParent",
                   "a={x=1,},a={y=2,},b=3,",
                   {{"b", "3"}},
                   {"a"}},
        ReaderCase{"EmptyText", "", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LuaTextTable, SubTablesHoldTheirEntriesAndCounts) {
  const auto table = LuaTextTable::ParseFromString("a=1,t={x=2,{y=3,},},u={}");
  EXPECT_EQ(Dump(*table), "a=1;t{x=2;1{y=3;}}u{}");
  EXPECT_EQ(table->TotalWrite(), 3.0f);
  EXPECT_EQ(table->Item("t")->TotalWrite(), 2.0f);
  EXPECT_EQ(table->CurrentPares(), table->TotalParse());
  EXPECT_EQ((*table)["missing"], nullptr);
}

TEST(LuaTextTable, ARepeatedSubTableKeepsTheFirstAndLeavesItsBraceAndCommaUncounted) {
  const auto table = LuaTextTable::ParseFromString("a={x=1,},a={y=2,},b=3,");
  EXPECT_EQ(Dump(*table), "b=3;a{x=1;}");
  EXPECT_EQ(table->TotalWrite(), 2.0f);
  EXPECT_EQ(table->CurrentPares(), table->TotalParse() - 2);

  // Nested repeats: every level drops one repeat, whose brace and comma go uncounted.
  std::string text = "a={},";
  for (int i = 0; i < 150; ++i) text = "a={},a={" + text + "},";
  const auto nested = LuaTextTable::ParseFromString(text);
  EXPECT_EQ(Dump(*nested), "a{}");
  EXPECT_EQ(nested->CurrentPares(), nested->TotalParse() - 300);
}

TEST(LuaTextTable, AnAsyncParseThatCanNeverBeDoneStillEnds) {
  const auto result = LuaTextTable::ParseFromStringAsync("a={x=1,},a={y=2,},b=3,");
  while (!result->IsEnded()) std::this_thread::yield();
  EXPECT_FALSE(result->IsDone());
  EXPECT_EQ(result->Current(), result->Total() - 2);
  EXPECT_EQ(Dump(*result->Obj()), "b=3;a{x=1;}");
}

TEST(LuaTextTable, LengthsAndCountsAreUtf16CodeUnits) {
  testing::TestWorld world;
  struct Case {
    std::string text;
    float units;
  } cases[] = {{"a=\"\xC3\xA9\",", 6},          // é: one unit, two bytes
               {"a=\"\xE2\x82\xAC\",", 6},      // €: one unit, three bytes
               {"a=\"\xF0\x9F\x98\x80\",", 7},  // 😀: a surrogate pair, four bytes
               {"t={\xC3\xA9=1,},", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto table = LuaTextTable::ParseFromString(c.text);
    EXPECT_EQ(table->TotalParse(), c.units);
    EXPECT_EQ(table->CurrentPares(), c.units);
    const auto result = LuaTextTable::ParseFromStringAsync(c.text);
    EXPECT_EQ(result->Total(), c.units);
    while (!result->IsEnded()) std::this_thread::yield();
    EXPECT_TRUE(result->IsDone());

    const auto path = world.Root() / "units.txt";
    testing::WriteText(path, "t = {" + c.text + "}");
    world.ClearLogs();
    LuaTextTable::ParseFromFileEx(path);
    const std::string length = std::to_string(static_cast<int>(c.units) + 6);
    EXPECT_TRUE(world.Logged(engine::LogType::Log, path.string() + " ReadAllText-->[" + length +
                                                       "][t = {" + c.text + "}]"));
  }
  EXPECT_EQ(LuaTextTable::ParseFromString("t={\xC3\xA9=1,},")->Item("t")->TotalParse(), 4.0f);
}

TEST(LuaTextTable, RejectsNestingBeyondTheCap) {
  const auto nested = [](int depth) { return std::string(depth, '{') + std::string(depth, '}'); };
  EXPECT_NO_THROW(LuaTextTable::ParseFromString(nested(LuaTextTable::kMaxDepth)));
  EXPECT_THROW(LuaTextTable::ParseFromString(nested(LuaTextTable::kMaxDepth + 1)),
               std::invalid_argument);
  EXPECT_THROW(LuaTextTable::ParseFromStringAsync(nested(LuaTextTable::kMaxDepth + 1)),
               std::invalid_argument);
}

TEST(LuaTextTable, ExReaderNeedsAClosingBraceAfterTheFirstOpening) {
  EXPECT_EQ(Dump(*LuaTextTable::ParseFromStringEx("t = { a = 1, } -- end")), "a=1;");
  for (const char* text : {"a=1,", "}a={"}) {
    EXPECT_THROW(LuaTextTable::ParseFromStringEx(text), std::invalid_argument) << text;
  }
}

constexpr char kKeyStore[] = "\xEF\xBB\xBFUnknowName = {\n    [\"a\"] = 1,\n    [\"b\"] = 2,\n}\n";

TEST(LuaTextTable, FileReadersAndTheKeyStore) {
  testing::TestWorld world;
  const auto path = world.Root() / "store.txt";
  testing::WriteText(path, kKeyStore);

  EXPECT_EQ(Dump(*LuaTextTable::ParseFromFileEx(path)), "a=1;b=2;");
  EXPECT_EQ(Dump(*LuaTextTable::ParseFromFile(path)), "UnknowName{a=1;b=2;}");
  const std::string text(kKeyStore + 3);
  EXPECT_TRUE(world.Logged(
      engine::LogType::Log,
      path.string() + " ReadAllText-->[" + std::to_string(text.size()) + "][" + text + "]"));

  const auto missing = world.Root() / "missing.txt";
  EXPECT_EQ(LuaTextTable::ParseFromFile(missing), nullptr);
  EXPECT_EQ(LuaTextTable::ParseFromFileEx(missing), nullptr);
  EXPECT_EQ(LuaTextTable::ParseFormFileAsync(missing), nullptr);
  EXPECT_EQ(LuaTextTable::ParseFormFileExAsync(missing), nullptr);
  EXPECT_THROW(LuaTextTable::ParseFromFile(world.Root()), std::runtime_error);
}

TEST(LuaTextTable, FileReaderDecodesUtf16) {
  testing::TestWorld world;
  const auto path = world.Root() / "wide.txt";
  testing::WriteText(path, std::string("\xFF\xFE"
                                       "a\0=\0\xE9\0,\0",
                                       10));
  EXPECT_EQ(Dump(*LuaTextTable::ParseFromFile(path)), "a=\xC3\xA9;");
}

// version 007 and +7 re-print as integers, TRUE stays bare, 1.5 is quoted, 5 is an integer key.
std::shared_ptr<LuaTextTable> GoldenTable() {
  auto table = std::make_shared<LuaTextTable>();
  table->SetField("version", "007");
  table->SetField("flag", "TRUE");
  table->SetField("ratio", "1.5");
  auto five = std::make_shared<LuaTextTable>();
  five->SetField("1", "+7");
  five->SetField("k", std::nullopt);
  auto deep = std::make_shared<LuaTextTable>();
  deep->SetField("a", "false");
  five->Item("deep", deep);
  table->Item("5", five);
  return table;
}

constexpr char kGoldenEx[] =
    "\xEF\xBB\xBF"
    "Cfg = {\n"
    "    [\"version\"] = 7,\n"
    "    [\"flag\"] = TRUE,\n"
    "    [\"ratio\"] = \"1.5\",\n"
    "    [5] = {\n"
    "        [1] = 7,\n"
    "        [\"k\"] = \"\",\n"
    "        [\"deep\"] = {\n"
    "            [\"a\"] = false,\n"
    "        },\n"
    "    },\n"
    "}\n";

constexpr char kGolden[] =
    "\xEF\xBB\xBF"
    "[\"version\"] = 7,\n"
    "[\"flag\"] = TRUE,\n"
    "[\"ratio\"] = \"1.5\",\n"
    "Unknow_5 = {\n"
    "    [1] = 7,\n"
    "    [\"k\"] = \"\",\n"
    "    [\"deep\"] = {\n"
    "        [\"a\"] = false,\n"
    "    },\n"
    "}\n";

TEST(LuaTextTable, WritersProduceExactBytes) {
  testing::TestWorld world;
  const auto table = GoldenTable();
  table->WriteToFileEx(world.Root() / "ex.txt", "Cfg");
  table->WriteToFile(world.Root() / "plain.txt");
  EXPECT_EQ(testing::ReadBytes(world.Root() / "ex.txt"), testing::Bytes(kGoldenEx));
  EXPECT_EQ(testing::ReadBytes(world.Root() / "plain.txt"), testing::Bytes(kGolden));
  // Six scalar lines per write, counted by every table above the line.
  EXPECT_EQ(table->CurrentWrite(), 12.0f);
  EXPECT_EQ(table->Item("5")->CurrentWrite(), 6.0f);
}

TEST(LuaTextTable, WrittenFilesReadBackThroughTheMatchingReader) {
  testing::TestWorld world;
  const auto table = GoldenTable();
  table->SetField("spaced", "a b");
  table->SetField("", "empty key");
  table->WriteToFileEx(world.Root() / "ex.txt");
  table->WriteToFile(world.Root() / "plain.txt");
  const std::string inner = "1=7;k=;deep{a=false;}";
  const std::string scalars = "version=7;flag=TRUE;ratio=1.5;spaced=ab;=emptykey;";
  EXPECT_EQ(Dump(*LuaTextTable::ParseFromFileEx(world.Root() / "ex.txt")),
            scalars + "5{" + inner + "}");
  EXPECT_EQ(Dump(*LuaTextTable::ParseFromFile(world.Root() / "plain.txt")),
            scalars + "Unknow_5{" + inner + "}");
}

TEST(LuaTextTable, APathHoldingNulIsRefusedByEveryFileOperation) {
  testing::TestWorld world;
  const auto kept = world.Root() / "d" / "keep";
  testing::WriteText(kept, kKeyStore);
  const std::filesystem::path refused = kept.string() + std::string("\0.txt", 5);
  EXPECT_THROW(LuaTextTable::ParseFromFile(refused), std::runtime_error);
  EXPECT_THROW(LuaTextTable::ParseFromFileEx(refused), std::runtime_error);
  EXPECT_THROW(LuaTextTable::ParseFormFileAsync(refused), std::runtime_error);
  EXPECT_THROW(LuaTextTable::ParseFormFileExAsync(refused), std::runtime_error);

  const auto table = GoldenTable();
  table->WriteToFile(refused);
  table->WriteToFileEx(refused);
  for (const auto& result :
       {table->WriteToFileAsync(refused), table->WriteToFileExAsync(refused)}) {
    while (!result->IsEnded()) std::this_thread::yield();
    EXPECT_TRUE(result->IsFailed());
  }
  world.Step();
  const std::vector<std::string> errors = world.Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 4u);
  for (const std::string& error : errors) EXPECT_NE(error.find("NUL"), std::string::npos) << error;
  EXPECT_EQ(testing::ReadText(kept), kKeyStore);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept.parent_path()), {}), 1);
}

TEST(LuaTextTable, AFailedWriteLeavesNothingBehindAndLogsOneLineWithoutTheValues) {
  testing::TestWorld world;
  const auto target = world.Root() / "no-such-folder" / "out.txt";
  const auto table = GoldenTable();
  table->SetField("secret", "hunter2");
  EXPECT_NO_THROW(table->WriteToFile(target));
  EXPECT_NO_THROW(table->WriteToFileEx(target));
  EXPECT_FALSE(std::filesystem::exists(target.parent_path()));
  const std::vector<std::string> errors = world.Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 2u);
  const char* operations[] = {"WriteToFile", "WriteToFileEx"};
  for (std::size_t i = 0; i < errors.size(); ++i) {
    EXPECT_TRUE(errors[i].starts_with(std::string(operations[i]) +
                                      " failed! path = " + target.string() + " with err = "))
        << errors[i];
    EXPECT_NE(errors[i].find("No such file or directory"), std::string::npos) << errors[i];
    EXPECT_EQ(errors[i].find("hunter2"), std::string::npos) << errors[i];
  }
}

TEST(LuaTextTable, AnAsyncWriteThatCannotReplaceItsTargetEndsFailedAndIsNeverDone) {
  testing::TestWorld world;
  const auto target = world.Root() / "taken";
  testing::WriteText(target / "inside.txt", "a folder stands at the target");
  const auto failed = GoldenTable()->WriteToFileExAsync(target, "Cfg");
  EXPECT_TRUE(world.StepUntil([&] { return failed->IsEnded(); }));
  EXPECT_TRUE(failed->IsFailed());
  EXPECT_FALSE(failed->IsDone());
  EXPECT_TRUE(std::filesystem::is_directory(target));
  world.Step();
  const std::vector<std::string> errors = world.Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("WriteToFileExAsync failed! path = " + target.string()))
      << errors[0];

  const auto written = GoldenTable()->WriteToFileAsync(world.Root() / "fine.txt");
  while (!written->IsEnded()) std::this_thread::yield();
  EXPECT_TRUE(written->IsDone());
  EXPECT_FALSE(written->IsFailed());
}

TEST(LuaTextTable, AnIntegerHasOneOptionalSign) {
  testing::TestWorld world;
  struct Case {
    const char* value;
    const char* written;
  } cases[] = {{"+5", "5"},
               {"-5", "-5"},
               {" -05 ", "-5"},
               {"+-5", "\"+-5\""},
               {"-+5", "\"-+5\""},
               {"++5", "\"++5\""},
               {"+", "\"+\""},
               {"-", "\"-\""},
               {"5-", "\"5-\""},
               {"+9223372036854775807", "9223372036854775807"},
               {"-9223372036854775808", "-9223372036854775808"},
               {"9223372036854775808", "\"9223372036854775808\""}};
  for (const Case& c : cases) {
    auto table = std::make_shared<LuaTextTable>();
    table->SetField("v", c.value);
    table->WriteToFileEx(world.Root() / "signs.txt", "T");
    EXPECT_EQ(testing::ReadText(world.Root() / "signs.txt"),
              std::string("\xEF\xBB\xBFT = {\n    [\"v\"] = ") + c.written + ",\n}\n")
        << c.value;
  }
  auto keyed = std::make_shared<LuaTextTable>();
  keyed->SetField("+-5", "x");
  keyed->SetField("+6", "y");
  keyed->WriteToFile(world.Root() / "keys.txt");
  EXPECT_EQ(testing::ReadText(world.Root() / "keys.txt"),
            "\xEF\xBB\xBF[\"+-5\"] = \"x\",\n[6] = \"y\",\n");
}

TEST(LuaTextTable, FieldsKeepOrderReuseFreedSlotsAndReportToParent) {
  auto parent = std::make_shared<LuaTextTable>();
  auto child = std::make_shared<LuaTextTable>();
  parent->Item("c", child);
  for (const char* key : {"a", "b", "c"}) child->SetField(key, key);
  child->SetField("b", std::nullopt);
  child->SetField("a", "A");
  child->SetField("d", std::nullopt);
  EXPECT_EQ(Scalars(*child), (Entries{{"a", "A"}, {"d", "<absent>"}, {"c", "c"}}));
  EXPECT_EQ(child->GetField("d"), std::nullopt);
  EXPECT_EQ(child->GetField("a"), "A");
  EXPECT_EQ(child->TotalWrite(), 3.0f);
  EXPECT_EQ(parent->TotalWrite(), 3.0f);
  EXPECT_THROW(parent->Item("x", nullptr), std::invalid_argument);
}

// Parsed keys and values borrow the parsed text: a sub-table kept alone, after its parent and the
// caller's text are gone, must still hold them, and changes must not disturb the borrowed ones.
TEST(LuaTextTable, AParsedSubTableOutlivesItsParentAndTakesChanges) {
  std::shared_ptr<LuaTextTable> sub;
  {
    const std::string text = "t = { a = \"x\", b = 2, { 1, }, }, s = 2,";
    sub = LuaTextTable::ParseFromString(text)->Item("t");
  }
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(Scalars(*sub), (Entries{{"a", "x"}, {"b", "2"}}));
  EXPECT_EQ(TableKeys(*sub), std::vector<std::string>{"1"});
  sub->SetField("a", "changed");
  sub->SetField("b", std::nullopt);
  sub->SetField("c", "new");
  sub->SetField("c", "newer");
  sub->Item("1", std::make_shared<LuaTextTable>());
  sub->Item("2", LuaTextTable::ParseFromString("z=9,"));
  EXPECT_EQ(Dump(*sub), "a=changed;c=newer;1{}2{z=9;}");
  // Enough new fields that the parsed entries move to storage of the table's own.
  std::string expected = "a=changed;c=newer;";
  for (int i = 0; i < 40; ++i) {
    sub->SetField("n" + std::to_string(i), std::to_string(i));
    expected += "n" + std::to_string(i) + "=" + std::to_string(i) + ";";
  }
  EXPECT_EQ(Dump(*sub), expected + "1{}2{z=9;}");
  EXPECT_EQ(sub->GetField("a"), "changed");
  EXPECT_EQ(sub->GetField("n39"), "39");
}

TEST(LuaTextTable, AsyncParseReachesDoneWithRisingProgress) {
  std::string text = "big = {\n";
  for (int i = 0; i < 5000; ++i) {
    text += "  [\"k" + std::to_string(i) + "\"] = { v = " + std::to_string(i) + ", },\n";
  }
  text += "}\n";
  const auto result = LuaTextTable::ParseFromStringExAsync(text);
  ASSERT_NE(result->Obj(), nullptr);
  float last = 0;
  while (!result->IsDone()) {
    const float progress = result->Progress();
    EXPECT_GE(progress, last);
    last = progress;
    std::this_thread::yield();
  }
  EXPECT_EQ(result->Progress(), 1.0f);
  EXPECT_EQ(result->Current(), result->Total());
  EXPECT_EQ(result->Obj()->Table().Size(), 5000u);
  EXPECT_EQ(result->Obj()->Item("k4999")->GetField("v"), "4999");
}

TEST(LuaTextTable, AsyncParseOfEmptyTextNeverProgresses) {
  const auto result = LuaTextTable::ParseFromStringAsync(" -- nothing\n");
  result->Obj()->Thread(std::thread());
  EXPECT_TRUE(result->IsEnded());
  EXPECT_FALSE(result->IsDone());
  EXPECT_EQ(result->Progress(), 0.0f);
  EXPECT_EQ(result->Obj()->Value().Size(), 0u);
}

TEST(LuaTextTable, TwoAsyncWritesInARow) {
  testing::TestWorld world;
  const auto path = world.Root() / "async.txt";
  const auto table = GoldenTable();
  const auto first = table->WriteToFileExAsync(path, "Cfg");
  const auto second = table->WriteToFileExAsync(path, "Cfg");
  // The second write waits for the first before it starts.
  // Sub-tables linked after their scalars were set add nothing to the total of 3.
  EXPECT_TRUE(first->IsDone());
  EXPECT_EQ(first->Total(), 3.0f);
  table->Thread(std::thread());
  // The write count is never reset, so the second write overshoots its total.
  EXPECT_TRUE(second->IsEnded());
  EXPECT_FALSE(second->IsFailed());
  EXPECT_FALSE(second->IsDone());
  EXPECT_EQ(second->Current(), 12.0f);
  EXPECT_EQ(testing::ReadBytes(path), testing::Bytes(kGoldenEx));
}

}  // namespace
}  // namespace Common::Utils
