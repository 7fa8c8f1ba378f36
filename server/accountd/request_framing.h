#pragma once
// Where one HTTP/1.1 request ends in the bytes received so far, and whether it
// stays within the sizes the service takes. Every account request is a GET of
// a few hundred bytes, so the limits are far above what the program sends and
// far below what could hurt the service.

#include <cstddef>
#include <string_view>

namespace tessellink::accountd {

struct RequestLimits {
  size_t max_request_line = 8 * 1024;  // method, target and version, without the line break
  size_t max_head = 16 * 1024;         // request line, header fields and the empty line
  size_t max_body = 8 * 1024;          // the service reads no body; a small one is let through
};

enum class FrameStatus {
  kIncomplete,      // more bytes needed
  kComplete,        // `size` bytes make the request
  kBadRequest,      // 400: a Content-Length that is not one number
  kLengthRequired,  // 411: a body of unannounced length (Transfer-Encoding)
  kBodyTooLarge,    // 413
  kUriTooLong,      // 414
  kHeadTooLarge,    // 431
};

struct Frame {
  FrameStatus status = FrameStatus::kIncomplete;
  size_t size = 0;
};

// Looks only at the start of `received`; bytes after the request belong to the next one.
// A refusal comes as soon as the bytes so far break a limit, however many more follow.
Frame FrameRequest(std::string_view received, const RequestLimits& limits);

// The HTTP status of a refusal (400, 411, 413, 414, 431); 0 otherwise.
int StatusOf(FrameStatus status);

}  // namespace tessellink::accountd
