// A mapped file reads as its bytes, followed by zeros the JSON reader may look at, whatever its
// size is next to a page.
#include "platform/mapped_file.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/json.hpp"

namespace Orvanel::Platform {
namespace {

TEST(MappedFileTest, ReadsTheBytesFollowedByZerosAtEverySizeNextToAPage) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto path = std::filesystem::temp_directory_path() /
                    ("orvanel-mapped-" + std::to_string(::getpid()) + ".json");
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, page - 1, page, page + 1,
                                 page - MappedFile::TrailingZeros}) {
    // A JSON string that fills the file exactly.
    std::string content = size >= 2 ? "\"" + std::string(size - 2, 'x') + "\"" : "7";
    content.resize(size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    std::string error;
    const auto file = MappedFile::Open(path, error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Text(), content) << size;
    for (std::size_t i = 0; i < MappedFile::TrailingZeros; ++i) {
      ASSERT_EQ(file->Text().data()[size + i], '\0') << size;
    }
    if (size >= 2) {
      Json::ParseError parseError;
      const auto document = Json::Document::ParseInPlace(file->Text(), parseError);
      ASSERT_TRUE(document) << parseError.Describe();
      EXPECT_EQ(document->Root().String()->size(), size - 2);
    }
  }
  std::filesystem::remove(path);
  std::string error;
  EXPECT_FALSE(MappedFile::Open(path, error));
  EXPECT_NE(error.find("cannot map the file"), std::string::npos) << error;
  EXPECT_FALSE(MappedFile::Open(std::filesystem::temp_directory_path(), error));
}

} // namespace
} // namespace Orvanel::Platform
