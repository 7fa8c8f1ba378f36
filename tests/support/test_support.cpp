/*
 * Gives each test a private temporary folder, paths into the test and supplied data folders, and
 * whole-file binary reads and writes that throw on failure. LongOptionsIn gathers the long options
 * named in a usage text. OptionsWithoutManualEntry then reports which of those options have no
 * entry on a manual page.
 */
#include "support/test_support.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <regex>
#include <stdexcept>

namespace tessellink::test {

namespace fs = std::filesystem;

// The name joins the process id and a random number so that parallel test processes do not
// collide. create_directory returns false when the name already exists, so up to 100 random names
// are tried before giving up.
TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    fs::path candidate = fs::temp_directory_path() /
                         ("tessellink-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// Owner permissions are added back first, because a test may have locked the folder and remove_all
// would then fail. Errors go to ec, so the destructor never throws.
TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path FixturePath(std::string_view relative) { return fs::path(TESSELLINK_TEST_DATA_DIR) / relative; }
fs::path SuppliedDataPath(std::string_view name) { return fs::path(TESSELLINK_SUPPLIED_DATA_DIR) / name; }

fs::path CopyFixture(std::string_view relative, const fs::path& dir) {
  const fs::path source = FixturePath(relative);
  // Only the file name is kept, so a nested fixture lands directly in dir, and an existing file
  // there is replaced.
  const fs::path target = dir / source.filename();
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  return target;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> LongOptionsIn(std::string_view usage) {
  std::set<std::string> options;
  const std::string text(usage);
  // The option must follow the start of a line or a character that is neither a hyphen nor a word
  // character. This skips "a--b", while "[--port N]" yields "--port".
  const std::regex option("(^|[^-\\w])(--[a-z][a-z-]*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    options.insert((*it)[2]);
  return options;
}

std::set<std::string> OptionsWithoutManualEntry(std::string_view page, const std::set<std::string>& options) {
  // roff writes a hyphen as "\-".
  std::string manual;
  const std::string roff = ReadFile(SuppliedDataPath("man/" + std::string(page)));
  // Each "\-" pair becomes one hyphen, and ++i skips its second character, so "\-\-port" reads as
  // "--port".
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff.compare(i, 2, "\\-") == 0) {
      manual += '-';
      ++i;
    } else {
      manual += roff[i];
    }
  }
  std::set<std::string> missing;
  for (const std::string& name : options)
    if (!std::regex_search(manual, std::regex("\\n\\.(B|BI|BR) " + name + "[ \"=\\n]"))) missing.insert(name);
  return missing;
}

}  // namespace tessellink::test
