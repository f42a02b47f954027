#pragma once
// Pictures in the page. The browser decodes them: a load hands the game a picture with its key
// and size (from the list of pictures made when the page is built, pictures.json) and asks the
// page to fetch and decode the file, which the front end draws once it has arrived. So a load
// completes on the next frame whatever the network does, and scripted play gives the same lines
// as on the desktop.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/assets.hpp"

namespace Orvanel::Platform::Web {

class WebAssets : public IAssets {
public:
  // `root` holds pictures.json (in the page's file system); `pictureBase` is the address the
  // pictures are fetched from, relative to the page ("pictures/").
  WebAssets(std::filesystem::path root, std::string pictureBase);

  Future<PictureLoad> LoadPicture(std::u16string_view key) override;
  std::filesystem::path Root() const override { return root; }
  std::size_t PendingLoads() const override { return inFlight; }
  // False, with `error`, when the list of pictures could not be read.
  bool Ready(std::string& error) const;

private:
  std::filesystem::path root;
  std::string pictureBase;
  std::map<std::string, std::pair<int, int>, std::less<>> sizes; // key (UTF-8) -> width, height
  std::string listError;
  std::map<std::u16string, Future<PictureLoad>> cache;
  std::size_t inFlight = 0;
};

} // namespace Orvanel::Platform::Web
