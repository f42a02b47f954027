/*
 * Gives tests a directory of their own and reads and writes whole files as raw bytes. Paths inside
 * come from Path() and operator/, so a TempFolder must outlive whatever still uses its files.
 */
#pragma once
// A fresh folder per test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Orvanel::Testing {

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanel-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable string. On failure `root` stays empty.
    if (mkdtemp(pattern.data()) != nullptr) {
      root = pattern;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    // A test may have left the folder read-only. Errors go to `ec`, as a destructor must not
    // throw.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return root; }
  std::filesystem::path operator/(const std::string& name) const { return root / name; }

private:
  std::filesystem::path root;
};

inline std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

} // namespace Orvanel::Testing
