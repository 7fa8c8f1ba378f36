// Runs a fuzz harness without libFuzzer: the empty input first (as libFuzzer
// does), then every file named on the command line, or found (recursively, in
// name order) in a folder named there. Built with the normal compiler and run by
// the test suite, so that a harness that no longer builds, or a seed whose
// check starts failing, shows without a fuzzing run. A failing check aborts;
// the input it was given is named on standard error before it runs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool ReadAll(const fs::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

void Run(const std::string& what, const std::string& bytes) {
  std::fprintf(stderr, "replaying %s (%zu bytes)\n", what.c_str(), bytes.size());
  // A copy of its own, as libFuzzer gives: a harness reading past the end is not hidden by a larger buffer.
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path arg = argv[i];
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> found;
      for (const auto& entry : fs::recursive_directory_iterator(arg, ec))
        if (entry.is_regular_file()) found.push_back(entry.path());
      if (ec) {
        std::fprintf(stderr, "cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
        return 2;
      }
      if (found.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", arg.c_str());
        return 2;
      }
      std::sort(found.begin(), found.end());
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else {
      inputs.push_back(arg);
    }
  }

  Run("the empty input", {});
  std::string bytes;
  for (const fs::path& input : inputs) {
    if (!ReadAll(input, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", input.c_str());
      return 2;
    }
    Run(input.string(), bytes);
  }
  std::printf("%zu inputs replayed\n", inputs.size() + 1);
  return 0;
}
