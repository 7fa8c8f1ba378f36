/*
 * Inflates zlib data with a cap on output, and guesses the browser kind from a command line; the
 * two validity checks forward to other modules' parsers. InflateBytes builds the whole result in
 * memory before ExtractToFile touches the target, so a corrupt stream or too much output leaves
 * the file as it was. Every failure in either one becomes an AppError with the same message.
 */
#include "app/environment_services.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "app/account_name.h"
#include "common/atomic_file.h"
#include "common/errors.h"
#include "common/text.h"

namespace tessellink {

std::string IEnvironmentServices::DefaultBrowserKind() const {
  // Qualified, since this member hides the free function of the same name.
  return tessellink::DefaultBrowserKind(DefaultBrowserCommand());
}

std::string DefaultBrowserKind(std::string_view command) {
  // Matched by lower-cased substring, in this order: a command holding both "iexplore" and
  // "firefox" gives "IE".
  const std::string lower = LowerCase(command);
  if (lower.find("iexplore") != std::string::npos) return "IE";
  if (lower.find("firefox") != std::string::npos) return "FF";
  if (lower.find("opera") != std::string::npos) return "OP";
  return {};
}

bool IsValidAccountName(std::string_view name) { return CheckAccountName(name) == AccountNameFault::kNone; }

bool IsIntegerText(std::string_view text) { return ParseInteger(text).has_value(); }

namespace {
constexpr const char* kExtractError = "Extract file error";
}  // namespace

std::string InflateBytes(std::string_view compressed, std::size_t maxBytes) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw AppError(kExtractError);
  std::string out;
  bool ok = false;
  try {
    const auto* next = reinterpret_cast<const Bytef*>(compressed.data());
    std::size_t left = compressed.size();
    std::vector<unsigned char> piece(64 * 1024);
    for (;;) {
      if (zs.avail_in == 0 && left > 0) {
        // avail_in is a uInt, so larger input is fed in pieces of at most UINT_MAX bytes.
        const auto take = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
        zs.next_in = const_cast<Bytef*>(next);
        zs.avail_in = take;
        next += take;
        left -= take;
      }
      zs.next_out = piece.data();
      zs.avail_out = static_cast<uInt>(piece.size());
      const int rc = inflate(&zs, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) break;  // corrupt, or ran out of input
      const std::size_t produced = piece.size() - zs.avail_out;
      // Subtracting avoids overflow, because out never grows past maxBytes: with maxBytes 100 and
      // 90 bytes out, 20 more bytes break here and end in the throw.
      if (produced > maxBytes - out.size()) break;  // would pass the limit
      out.append(reinterpret_cast<const char*>(piece.data()), produced);
      if (rc == Z_STREAM_END) {
        ok = true;
        break;
      }
      // No output and no input left means the stream ended early; ok stays false.
      if (produced == 0 && zs.avail_in == 0 && left == 0) break;  // truncated stream
    }
  } catch (...) {
    inflateEnd(&zs);
    throw AppError(kExtractError);
  }
  inflateEnd(&zs);
  if (!ok) throw AppError(kExtractError);
  return out;
}

void ExtractToFile(const std::string* compressed, const std::filesystem::path& file, std::size_t maxBytes) {
  if (compressed == nullptr) return;
  const std::string out = InflateBytes(*compressed, maxBytes);
  try {
    WriteFileAtomically(file, out);
  } catch (const std::exception&) {
    throw AppError(kExtractError);
  }
}

}  // namespace tessellink
