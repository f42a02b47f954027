/*
 * Builds a uniquely named directory on construction and deletes it on destruction, so a test can
 * place files through operator/ without clashing with others.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace Orvanel::Testing {

class TempFolder {
public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path = std::filesystem::temp_directory_path() /
           ("orvanel-frontend-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can come round again, so a leftover folder of the same name is cleared first.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path; }
  std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
  std::filesystem::path path;
};

} // namespace Orvanel::Testing
