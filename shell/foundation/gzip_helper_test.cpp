#include "shell/foundation/gzip_helper.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using Common::Utils::GZipHelper;
using Bytes = std::vector<std::uint8_t>;

Bytes Concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(GZipHelperTest, TextsSurviveARoundTripAsGzipWithDeflate) {
  for (const std::string& text :
       {std::string(), std::string("hello"),
        std::string("h\xC3\xA9llo w\xC3\xB6rld \xE6\x97\xA5 \xF0\x9F\x98\x80"),
        std::string(100000, 'x') + "end"}) {
    Bytes data = GZipHelper::CompressString(text);
    ASSERT_GE(data.size(), 18u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 3), (Bytes{0x1F, 0x8B, 0x08})) << text.size();
    EXPECT_EQ(GZipHelper::DecompressString(data), text) << text.size();
  }
}

TEST(GZipHelperTest, ReadsGzipWrittenByOtherToolsAndMembersInSequence) {
  const Bytes hi = {31, 139, 8, 0, 0, 0, 0, 0, 2, 3, 203, 200, 4, 0, 172, 42, 147, 216, 2, 0, 0, 0};
  EXPECT_EQ(GZipHelper::DecompressString(hi), "hi");
  EXPECT_EQ(GZipHelper::DecompressString(Concat(hi, GZipHelper::CompressString(" there"))),
            "hi there");
}

TEST(GZipHelperTest, DataThatIsNotGzipRaises) {
  Bytes good = GZipHelper::CompressString("some text to spoil");
  // The same member with the first byte of its CRC-32 trailer spoiled.
  ASSERT_GT(good.size(), 18u);
  Bytes badCheck(good.begin(), good.end() - 8);
  badCheck.push_back(static_cast<std::uint8_t>(good[good.size() - 8] ^ 0xFF));
  badCheck.insert(badCheck.end(), good.end() - 7, good.end());
  Bytes badDeflate = good;
  badDeflate[10] = 0xFF;  // a reserved deflate block type
  for (const Bytes& data : {Bytes{'n', 'o', 't', ' ', 'g', 'z', 'i', 'p'},
                            Bytes{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, badCheck,
                            badDeflate, Concat(good, Bytes{'j', 'u', 'n', 'k'})}) {
    EXPECT_THROW(GZipHelper::DecompressString(data), std::runtime_error) << data.size();
  }
}

TEST(GZipHelperTest, EveryTruncationRaisesInsteadOfGivingPartOfTheText) {
  Bytes data = GZipHelper::CompressString(std::string(5000, 'a') + "tail");
  for (std::size_t size = 0; size < data.size(); ++size) {
    Bytes prefix(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(GZipHelper::DecompressString(prefix), std::runtime_error) << size;
  }
}

TEST(GZipHelperTest, CopyToCopiesWholeStreamsAcrossBufferBoundaries) {
  for (std::size_t size : {0u, 4096u, 10000u}) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
    std::istringstream src(text);
    std::ostringstream dest;
    GZipHelper::CopyTo(src, dest);
    EXPECT_EQ(dest.str(), text) << size;
  }
}

}  // namespace
