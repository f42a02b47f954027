#pragma once
// A front end shows the engine's UI tree and turns what the player does into engine input. It
// holds no game logic: the same engine loop drives the window, the terminal and the headless one.
//
// Each frame the run loop calls PollInput (keys and pointer presses queued in canvas units, the
// window hidden or shown, quit), steps the engine, then calls Render.
//
// A new front end: copy platform/template/ (every call it lacks logs "not available"), rename it,
// and add its row to app/front_ends.cpp. The window and the page draw through one core
// (platform/core/canvas_walk.hpp, platform/core/text_layout.hpp); each backend's header lists
// what of this interface it implements.
#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/engine.hpp"
#include "platform/text.hpp"

namespace Orvanel::Platform {

class IFrontEnd {
public:
  virtual ~IFrontEnd() = default;

  virtual std::string_view Name() const = 0;
  virtual void PollInput(Engine& engine) = 0;
  // Draws the tree as the last frame laid it out.
  virtual void Render(Engine& engine) = 0;
  // True: the loop paces frames at the engine's target frame rate on the wall clock. False: frames
  // run as fast as they can on the virtual clock.
  virtual bool RealTime() const = 0;
  // The measure the engine lays labels out with: it wraps text as this front end draws it.
  virtual std::shared_ptr<const IFontMeasure> FontMeasure() const = 0;
  // Writes what the front end shows now to `file`. False, with an error line naming the file,
  // when it cannot.
  virtual bool Screenshot(Engine& engine, const std::filesystem::path& file) = 0;
};

} // namespace Orvanel::Platform
