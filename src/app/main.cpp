#include "app/application.hpp"

int main(int argc, char** argv) {
  return Orvanel::App::Run(argc, argv);
}
