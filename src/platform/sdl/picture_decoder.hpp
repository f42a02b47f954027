#pragma once
// The general picture decoder: SDL_image, for every kind of PNG (palettes, grey, 16 bits,
// interlaced, transparency by colour) and for the error text of a broken file. DecodePicture
// (platform/assets.hpp) goes through it for what the fast PNG decoder declines.
#include <filesystem>
#include <span>
#include <string>

#include "platform/assets.hpp"

namespace Orvanel::Platform::Sdl {

PictureLoad DecodeWithSdlImage(const std::filesystem::path& file, const std::string& key);
// The same, on the file's bytes already read.
PictureLoad DecodeWithSdlImage(std::span<const std::uint8_t> bytes,
                               const std::filesystem::path& file, const std::string& key);

} // namespace Orvanel::Platform::Sdl
