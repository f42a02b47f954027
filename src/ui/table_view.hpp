#pragma once
// A small vertical list that fills itself with copies of a row template, once, on its first
// frame: rows one cellHeight apart from the top of the content area.
#include <vector>

#include "platform/engine.hpp"

namespace Assets::Scripts::Story::ViewController {

class TableView : public Orvanel::Platform::Object {
public:
  Orvanel::Platform::Object* rowTemplate = nullptr; // has a template factory
  Orvanel::Platform::Object* contentContainer = nullptr;
  float cellHeight = 100;
  std::vector<Orvanel::Platform::Object*> rows; // in order, as created

  void Start() override;
  void CreateCells(int count);
};

} // namespace Assets::Scripts::Story::ViewController
