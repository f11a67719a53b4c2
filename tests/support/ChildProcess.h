#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kalvo::test {

struct ChildResult {
  bool started = false;
  bool exited = false;  // ended by exit, with exitCode
  int exitCode = -1;
  int signal = 0;       // ended by this signal
  std::string out;
  std::string err;
};

// Runs the program with the arguments and waits for it; its standard output and error are read
// back from files in `scratch`.
ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch);

}  // namespace kalvo::test
