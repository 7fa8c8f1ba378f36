/*
 * Finds where one HTTP/1.1 request ends in the bytes received so far, checking the limits from the
 * cheapest to the dearest. The request line comes first, then the head's end and size, then the
 * header fields for a body length, and last whether the body has arrived. A kIncomplete answer
 * means the same call can be repeated once more bytes are in. StatusOf turns each refusal into the
 * HTTP status to answer with.
 */
#include "accountd/request_framing.h"

#include <cstdint>
#include <optional>

namespace tessellink::accountd {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Digits only. A number past any limit stays past it rather than overflowing.
std::optional<std::uint64_t> Length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Once the value reaches 2^60 further digits are ignored, so a huge number stays at least
    // 2^60, far past any limit, instead of wrapping to something small; one more digit on a value
    // below 2^60 still fits in 64 bits.
    if (value < (std::uint64_t{1} << 60)) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

Frame FrameRequest(std::string_view received, const RequestLimits& limits) {
  const size_t line_end = received.find(kLineEnd);
  // With no line break yet the whole input counts as the request line, so an overlong line is
  // refused before its end arrives.
  const size_t line_size = line_end == std::string_view::npos ? received.size() : line_end;
  if (line_size > limits.max_request_line) return {FrameStatus::kUriTooLong};
  const size_t head_end = received.find(kHeadEnd);
  if (head_end == std::string_view::npos) {
    // Uses >= because, with no blank line in the first max_head bytes, the head can only end
    // beyond the limit.
    if (received.size() >= limits.max_head) return {FrameStatus::kHeadTooLarge};
    return {FrameStatus::kIncomplete};
  }
  const size_t head_size = head_end + kHeadEnd.size();
  if (head_size > limits.max_head) return {FrameStatus::kHeadTooLarge};

  // Header fields: the body's length, if any. Several different lengths are ambiguous.
  std::optional<std::uint64_t> body;
  // line_end is found whenever head_end is, since the head's end begins with a line break; the
  // slice runs from the first field through the line break ending the last one, and is empty when
  // the blank line follows the request line directly.
  std::string_view fields = received.substr(line_end + kLineEnd.size(), head_end - line_end);
  while (!fields.empty()) {
    size_t end = fields.find(kLineEnd);
    std::string_view field = fields.substr(0, end);
    // A field without a line break is the last one, and the whole remainder is consumed so the
    // loop ends.
    fields.remove_prefix(end == std::string_view::npos ? fields.size() : end + kLineEnd.size());
    size_t colon = field.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = field.substr(0, colon);
    std::string_view value = Trimmed(field.substr(colon + 1));
    // Any Transfer-Encoding is refused, whatever its value, because this framing measures bodies
    // only by Content-Length.
    if (SameName(name, "Transfer-Encoding")) return {FrameStatus::kLengthRequired};
    if (!SameName(name, "Content-Length")) continue;
    auto length = Length(value);
    // Repeating the same length is accepted; two different lengths or a value that is not all
    // digits gives a 400.
    if (!length || (body && *body != *length)) return {FrameStatus::kBadRequest};
    body = length;
  }
  if (body && *body > limits.max_body) return {FrameStatus::kBodyTooLarge};
  // Example: a 120-byte head with Content-Length 20 is complete once 140 bytes have arrived, and
  // size is 140; the body is already capped by max_body, so the cast loses nothing.
  const size_t size = head_size + static_cast<size_t>(body.value_or(0));
  if (received.size() < size) return {FrameStatus::kIncomplete};
  return {FrameStatus::kComplete, size};
}

int StatusOf(FrameStatus status) {
  switch (status) {
    case FrameStatus::kBadRequest: return 400;
    case FrameStatus::kLengthRequired: return 411;
    case FrameStatus::kBodyTooLarge: return 413;
    case FrameStatus::kUriTooLong: return 414;
    case FrameStatus::kHeadTooLarge: return 431;
    case FrameStatus::kIncomplete:
    case FrameStatus::kComplete: return 0;
  }
  // Reached only for a value outside the listed enumerators.
  return 0;
}

}  // namespace tessellink::accountd
