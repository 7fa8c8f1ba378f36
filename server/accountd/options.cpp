/*
 * Turns the service's command-line arguments into Options, and supplies its help and version texts
 * and the secret key read from a file. ParseOptions walks the arguments once, storing each
 * recognised value and stopping at the first usage error. It reports that error in
 * ParsedOptions::error rather than throwing, and ParsePort vets the port text for it.
 * ReadSecretKey is a separate step that takes the secret_key_file the parse produced.
 */
#include "accountd/options.h"

#include <fstream>
#include <sstream>

#include "common/version.h"

namespace tessellink::accountd {

namespace {

// Refuses more than five characters before converting, so the running value stays below 100000 and
// cannot overflow int; leading zeros pass, so "00080" gives 80, while "65536" is refused by the
// range check.
std::optional<int> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return std::nullopt;
  return value;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  bool have_secret = false;
  // A later occurrence of an option overwrites an earlier one, and the loop ends at the first
  // error, leaving any later arguments unread.
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    // Only an argument starting with "--" is split, at its first "=": "--port=8080" gives the name
    // "--port" and the value "8080", while "-h=x" stays whole and is refused as unknown.
    if (size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    // A value attached with "=" to --help or --version is dropped without complaint.
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--version") {
      options.version = true;
      continue;
    }
    if (name != "--listen" && name != "--port" && name != "--database" && name != "--access-key-id" &&
        name != "--secret-key-file") {
      parsed.error = "unknown option: " + arguments[i];
      return parsed;
    }
    if (!value) {
      if (i + 1 >= arguments.size()) {
        parsed.error = name + " needs a value";
        return parsed;
      }
      // The next argument is taken as the value whatever it looks like, so "--listen --port"
      // stores "--port" as the address.
      value = arguments[++i];
    }
    if (name == "--listen") {
      options.listen = *value;
    } else if (name == "--port") {
      auto port = ParsePort(*value);
      if (!port) {
        parsed.error = "--port needs a number from 0 to 65535: " + *value;
        return parsed;
      }
      options.port = *port;
    } else if (name == "--database") {
      options.database = *value;
    } else if (name == "--access-key-id") {
      options.access_key_id = *value;
    } else {
      // Only "--secret-key-file" reaches this branch, since every other name was refused above;
      // have_secret records that it was given at all, whatever its value.
      options.secret_key_file = *value;
      have_secret = true;
    }
    // Checked after storing, so "--database=" still returns an error; an empty port never gets
    // here because ParsePort refuses it first with its own message.
    if (value->empty()) {
      parsed.error = name + " needs a value";
      return parsed;
    }
  }
  // Help and version requests need no key, so they can be answered without one.
  if (!options.help && !options.version && !have_secret) parsed.error = "--secret-key-file is required";
  return parsed;
}

std::string UsageText() {
  return "Usage: tessellink-accountd --secret-key-file FILE [OPTIONS]\n"
         "The Tessellink account service: registers users, checks their passwords and signs\n"
         "their storage requests.\n"
         "\n"
         "  --listen ADDRESS         address to listen on (default 127.0.0.1)\n"
         "  --port N                 port to listen on; 0 picks a free one (default 0)\n"
         "  --database FILE          SQLite file of the accounts, created when missing\n"
         "                           (default accounts.sqlite)\n"
         "  --access-key-id ID       storage access key id the secret key belongs to\n"
         "                           (default KQ7TWX3ZLM4NBV2HDC9R)\n"
         "  --secret-key-file FILE   file holding the storage secret key (required)\n"
         "  --help                   show this text\n"
         "  --version                show the program's name and version\n"
         "\n"
         "Prints \"listening on ADDRESS:PORT\" once ready; stops on SIGTERM or SIGINT.\n";
}

std::string VersionText() { return std::string("tessellink-accountd ") + tessellink::kProgramVersion + "\n"; }

std::optional<std::string> ReadSecretKey(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the secret key file " + file.string();
    return std::nullopt;
  }
  std::ostringstream bytes;
  // The file is read whole in binary mode, so the key keeps every byte except its trailing line
  // breaks; in.bad() reports a read failure, while an empty file is caught below.
  bytes << in.rdbuf();
  if (in.bad()) {
    error = "cannot read the secret key file " + file.string();
    return std::nullopt;
  }
  std::string key = bytes.str();
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  // A file holding only line breaks counts as empty too.
  if (key.empty()) {
    error = "the secret key file " + file.string() + " is empty";
    return std::nullopt;
  }
  return key;
}

}  // namespace tessellink::accountd
