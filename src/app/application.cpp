#include "app/application.hpp"

#include <iostream>

namespace Orvanel::App {

int Run(int, char**) {
  std::cout << "orvanel\n";
  return 0;
}

} // namespace Orvanel::App
