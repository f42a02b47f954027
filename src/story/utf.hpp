#pragma once
// The story code's name for the game's one UTF-8/UTF-16 codec (platform/utf.hpp).
#include "platform/utf.hpp"

namespace Orvanel::Story::Utf {

using Platform::Utf::AppendUtf16;
using Platform::Utf::IsAscii;
using Platform::Utf::IsWellFormed;
using Platform::Utf::ToUtf16;
using Platform::Utf::Utf8Length;

} // namespace Orvanel::Story::Utf
