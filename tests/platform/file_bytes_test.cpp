// A file read whole is its bytes followed by zeros the JSON reader may look at; a file that is not
// a regular one, is over the bound, or changes while it is read is an error naming it.
#include "platform/file_bytes.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/json.hpp"

namespace Orvanel::Platform {
namespace {

namespace fs = std::filesystem;

// Writes scratch files under the temp folder and reads them back through FileBytes::Read, checking
// the bytes, the zeros behind them and the wording of refusals. Each path carries the process id,
// so test programs running side by side do not share files. The tests go from good files to ones
// refused at the start and then to ones altered midway by a hook. That hook is shared state, so it
// has to be cleared after each read that uses it.
fs::path Scratch(const std::string& name) {
  return fs::temp_directory_path() / ("orvanel-bytes-" + std::to_string(::getpid()) + "-" + name);
}

TEST(FileBytesTest, ReadsTheBytesFollowedByZerosAtEverySizeNextToAStretch) {
  const auto path = Scratch("sizes.json");
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{4095}, FileBytes::Stretch - 1,
        FileBytes::Stretch, FileBytes::Stretch + 1}) {
    // A JSON string that fills the file exactly.
    std::string content = size >= 2 ? "\"" + std::string(size - 2, 'x') + "\"" : "7";
    // Size 0 cuts "7" down to nothing and size 1 keeps it; from size 2 on the length is already
    // right.
    content.resize(size);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    std::string error;
    const auto file = FileBytes::Read(path, error);
    ASSERT_TRUE(file) << error;
    ASSERT_EQ(file->Text(), content) << size;
    // These reads lie past the end of Text(), within the padding that parsing in place relies on.
    for (std::size_t i = 0; i < FileBytes::TrailingZeros; ++i) {
      ASSERT_EQ(file->Text().data()[size + i], '\0') << size;
    }
    if (size >= 2) {
      Json::ParseError parseError;
      const auto document = Json::Document::ParseInPlace(file->Text(), parseError);
      ASSERT_TRUE(document) << parseError.Describe();
      EXPECT_EQ(document->Root().String()->size(), size - 2);
    }
  }
  fs::remove(path);
}

TEST(FileBytesTest, RefusesWhatIsNotAWholeRegularFileNamingIt) {
  const auto missing = Scratch("missing.json");
  const auto fifo = Scratch("fifo.json");
  const auto large = Scratch("large.json");
  // Opening a pipe for reading normally blocks until a writer comes, so a reader that did so would
  // hang this test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(large, std::ios::binary) << std::string(2048, ' ');
  struct Case {
    fs::path path;
    std::uint64_t limit;
    std::string told;
  };
  const std::vector<Case> cases{
      {missing, DefaultFileBytesLimit, "No such file"},
      {fs::temp_directory_path(), DefaultFileBytesLimit, "it is a folder"},
      {fifo, DefaultFileBytesLimit, "not a regular file"}, // at once, with no writer
      {large, 2047, "it has 2048 bytes, over the limit of 2047"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(FileBytes::Read(c.path, error, c.limit)) << c.path;
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the path.
    EXPECT_EQ(error.rfind(c.path.string() + ": cannot read the file: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.told), std::string::npos) << error;
  }
  std::string error;
  // The limit is inclusive: the same 2048 bytes that fail at 2047 pass at 2048.
  EXPECT_TRUE(FileBytes::Read(large, error, 2048)) << error;
  fs::remove(fifo);
  fs::remove(large);
}

TEST(FileBytesTest, AFileCutShortOrGrownWhileItIsReadIsAnErrorNamingIt) {
  const auto path = Scratch("changing.json");
  for (const std::uintmax_t changedTo : {std::uintmax_t{1000}, 3 * FileBytes::Stretch}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << std::string(2 * FileBytes::Stretch + 10, 'x');
    // A static needs no capture, so the hook's lambda can use it while capturing nothing.
    static std::uintmax_t target = 0;
    target = changedTo;
    SetFileReadHook([](const fs::path& file, std::size_t) { fs::resize_file(file, target); });
    std::string error;
    EXPECT_FALSE(FileBytes::Read(path, error)) << changedTo;
    // Left in place, the hook would go on resizing files in later reads.
    SetFileReadHook(nullptr);
    EXPECT_NE(error.find(path.string() + ": cannot read the file: it changed while it was read"),
              std::string::npos)
        << error;
  }
  fs::remove(path);
}

} // namespace
} // namespace Orvanel::Platform
