#include "app/ProcessRegistries.h"
#include "app/RunApp.h"

int main(int argc, char** argv) {
  // Made before any first-use singleton, so they outlive it at exit.
  pryden::setUpProcessRegistries();
  return pryden::runApp(argc, argv);
}
