#pragma once
// The channel between a second start and the running instance: a local stream
// socket of the user. The second start sends one frame (the length of the
// hand-over text as 4 bytes, most significant first, then the text) and waits
// for one acknowledging byte, sent once the instance has taken the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/hand_over.h"

namespace tessellink {

inline constexpr char kChannelAck = 'K';
// Hand-over texts longer than kHandOverMaxCharacters are never read; four bytes
// a character is the most UTF-8 needs.
inline constexpr std::size_t kChannelMaxTextBytes = 4 * kHandOverMaxCharacters;

std::string ChannelFrame(std::string_view text);

// The length a frame's first four bytes announce.
std::uint32_t ChannelFrameLength(std::string_view head);

}  // namespace tessellink
