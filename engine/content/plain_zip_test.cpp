/*
 * Tests the plain zip reader on a small bundle made by BundleWriter, first as written and then
 * with bytes changed in place. The targeted changes edit header fields at their fixed offsets from
 * a record's signature, and each must leave the archive without a plain directory or the entry
 * without bytes. The last test changes every byte in turn and lets CheckPlainZipAgainstLibzip
 * judge the result, so there a change may be accepted as long as libzip reads the same.
 */
#include "engine/content/plain_zip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/content/bundle_writer.h"
#include "engine/content/plain_zip_check.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

using ::testing::Bytes;
using ::testing::ReadBytes;

class PlainZipTest : public ::testing::Test {
 protected:
  // A bundle as the writer makes it: the index, a compressible text, an empty one and a byte.
  std::vector<std::uint8_t> WrittenBundle() {
    // The assets come out in another order than they are added: after the index at 0 follow the
    // empty text at 1, the single byte at 2 and the 3008-byte text at 3. The tests below rely on
    // these positions.
    BundleWriter writer("ui");
    EXPECT_TRUE(writer.Add("Assets/Scripts/Main.txt", "TextAsset",
                           Bytes(std::string(3000, 'x') + "return 1")));
    EXPECT_TRUE(writer.Add("Assets/Data/empty.txt", "TextAsset", {}));
    EXPECT_TRUE(writer.Add("Assets/Data/one.txt", "TextAsset", Bytes("1")));
    const auto path = world.Root() / "ui.bundle";
    EXPECT_TRUE(writer.Write(path.string()));
    return ReadBytes(path);
  }

  testing::TestWorld world;
};

// Gives bytes.size() when nothing is found, which ends the renaming loop below; elsewhere the
// result is used as an index unchecked, so the magic must be present.
std::size_t Find(const std::vector<std::uint8_t>& bytes, const std::string& magic,
                 std::size_t from = 0) {
  auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                           magic.begin(), magic.end());
  return static_cast<std::size_t>(found - bytes.begin());
}

// Low byte first, as zip stores its numbers.
void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

TEST_F(PlainZipTest, AWrittenBundleReadsPlainWithLibzipsEntriesAndBytes) {
  const auto bytes = WrittenBundle();
  const auto entries = ReadPlainZipDirectory(bytes);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].name, "bundle.json");
  EXPECT_EQ((*entries)[1].name, "assets/0");
  // An empty optional does not equal an empty vector, so this also shows that the entry was read
  // and not refused.
  EXPECT_EQ(ReadPlainZipEntry(bytes, (*entries)[1]), std::vector<std::uint8_t>());
  EXPECT_EQ(ReadPlainZipEntry(bytes, (*entries)[2]), Bytes("1"));
  EXPECT_EQ(ReadPlainZipEntry(bytes, (*entries)[3]), Bytes(std::string(3000, 'x') + "return 1"));
  Status same = CheckPlainZipAgainstLibzip(bytes);
  EXPECT_TRUE(same) << same.error().message;
}

TEST_F(PlainZipTest, OtherShapesAreLeftToLibzip) {
  const std::vector<std::pair<std::string, std::function<void(std::vector<std::uint8_t>&)>>>
      shapes = {
          {"a comment after the end record",
           [](auto& bytes) {
             // The comment length is the last field of the 22-byte end record. With it set to 2
             // the archive is well-formed, but the record no longer starts 22 bytes before the
             // end.
             Put16(bytes, bytes.size() - 2, 2);
             bytes.push_back('h');
             bytes.push_back('i');
           }},
          {"bytes after the end record", [](auto& bytes) { bytes.push_back(0); }},
          {"an encrypted entry",
           [](auto& bytes) {
             // The flags lie 6 bytes into a local header and 8 into a central one, which has the
             // version made by in front. Both copies change alike, so the headers still agree and
             // the flag check itself must refuse.
             bytes[Find(bytes, "PK\3\4") + 6] |= 1;
             bytes[Find(bytes, "PK\1\2") + 8] |= 1;
           }},
          {"a data descriptor",
           [](auto& bytes) {
             bytes[Find(bytes, "PK\3\4") + 6] |= 8;
             bytes[Find(bytes, "PK\1\2") + 8] |= 8;
           }},
          {"a local header that names another entry",
           [](auto& bytes) { bytes[Find(bytes, "PK\3\4") + 30] = 'B'; }},
          {"two entries of one name",
           [](auto& bytes) {
             // Every place "assets/1" is named (its local header and its central entry).
             const std::string from = "assets/1";
             for (std::size_t at = Find(bytes, from); at < bytes.size();
                  at = Find(bytes, from, at + 1)) {
               // Turns the final '1' into '0' in both headers, so they still repeat each other and
               // only the set of names can notice the clash with the real assets/0.
               bytes[at + 7] = '0';
             }
           }},
          {"a local date that differs",
           [](auto& bytes) { bytes[Find(bytes, "PK\3\4") + 10] ^= 1; }},
          {"a name outside printable ASCII",
           [](auto& bytes) {
             // The name starts 30 bytes into a local header and 46 into a central one; changing
             // both keeps them equal.
             bytes[Find(bytes, "PK\3\4") + 30] = 0xC3;
             bytes[Find(bytes, "PK\1\2") + 46] = 0xC3;
           }},
          {"a deflated entry claiming more than deflate can give",
           [](auto& bytes) {
             const PlainZipEntry text = ReadPlainZipDirectory(bytes).value()[3];
             // Plain entries have no extra field, so the data follows the 30-byte header and the
             // name directly, and stepping back over both finds the header.
             const std::size_t local = text.dataOffset - text.name.size() - 30;
             const std::size_t central =
                 Find(bytes, std::string(text.name), Find(bytes, "PK\1\2")) - 46;
             // The uncompressed size becomes 0x20000000, or 536870912. At 1032 bytes per
             // compressed byte that would need over 520000 bytes of data, far more than this entry
             // has, and it is not the zip64 marker, so the ratio check decides.
             for (const std::size_t size : {local + 22, central + 24}) {
               Put16(bytes, size, 0);
               Put16(bytes, size + 2, 0x2000);
             }
           }},
          {"a second end record within the searched tail",
           [](auto& bytes) {
             // The four magic bytes suffice: the bundle is smaller than the searched tail, so the
             // search meets them before the real end record and refuses.
             const std::string end = "PK\5\6";
             bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(Find(bytes, "PK\1\2")),
                          end.begin(), end.end());
           }},
      };
  for (const auto& [shape, change] : shapes) {
    // Each change works in place, so every shape starts from a fresh bundle.
    auto bytes = WrittenBundle();
    change(bytes);
    EXPECT_FALSE(ReadPlainZipDirectory(bytes)) << shape;
  }
}

TEST_F(PlainZipTest, DataThatDoesNotInflateToItsRecordIsLeftToLibzip) {
  auto bytes = WrittenBundle();
  const auto entries = ReadPlainZipDirectory(bytes);
  ASSERT_TRUE(entries);
  // Only compressed data changes, so the directory read above still holds, and its names still
  // point into the same buffer.
  bytes[(*entries)[3].dataOffset + 3] ^= 0x55;
  EXPECT_FALSE(ReadPlainZipEntry(bytes, (*entries)[3]));
}

TEST_F(PlainZipTest, ARecordedCrcIsCheckedUnlessTheArchiveWasCheckedWhole) {
  const auto bytes = WrittenBundle();
  const auto entries = ReadPlainZipDirectory(bytes);
  ASSERT_TRUE(entries);
  const std::vector<std::uint8_t> text = Bytes(std::string(3000, 'x') + "return 1");
  // Changes a copy of the entry, not the archive, so the data itself still inflates correctly.
  PlainZipEntry wrongCrc = (*entries)[3];
  wrongCrc.crc ^= 1;
  EXPECT_FALSE(ReadPlainZipEntry(bytes, wrongCrc));
  EXPECT_EQ(ReadPlainZipEntry(bytes, wrongCrc, EntryCrc::Skip), text);
  // The size is checked either way.
  PlainZipEntry wrongSize = (*entries)[3];
  // Claims 3009 bytes where the stream gives 3008, which InflateExactly refuses before any CRC is
  // looked at.
  ++wrongSize.size;
  EXPECT_FALSE(ReadPlainZipEntry(bytes, wrongSize, EntryCrc::Skip));
  // A stored entry is copied without inflating, so the CRC is the only check on its content.
  PlainZipEntry storedWrongCrc = (*entries)[2];
  ASSERT_EQ(ReadPlainZipEntry(bytes, storedWrongCrc), Bytes("1"));
  storedWrongCrc.crc ^= 1;
  EXPECT_FALSE(ReadPlainZipEntry(bytes, storedWrongCrc));
  EXPECT_EQ(ReadPlainZipEntry(bytes, storedWrongCrc, EntryCrc::Skip), Bytes("1"));
}

// Every byte of a bundle changed three ways: whatever still reads as plain must read as libzip
// reads it.
TEST_F(PlainZipTest, EveryChangedByteOfABundleIsReadAsLibzipReadsIt) {
  const auto written = WrittenBundle();
  int stillPlain = 0;
  for (std::size_t at = 0; at < written.size(); ++at) {
    // A byte of 0x41 becomes 0xBE, 0x42 and 0x00; adding 1 to 0xFF wraps to 0.
    for (const auto value : {static_cast<std::uint8_t>(written[at] ^ 0xFF),
                             static_cast<std::uint8_t>(written[at] + 1), std::uint8_t{0}}) {
      auto bytes = written;
      bytes[at] = value;
      if (ReadPlainZipDirectory(bytes)) ++stillPlain;
      Status same = CheckPlainZipAgainstLibzip(bytes);
      ASSERT_TRUE(same) << "byte " << at << " set to " << int{value} << ": "
                        << same.error().message;
    }
  }
  // The comparison also succeeds for archives that are not plain, so without this count the loop
  // could pass having compared nothing.
  EXPECT_GT(stillPlain, 0);
}

}  // namespace
}  // namespace engine
