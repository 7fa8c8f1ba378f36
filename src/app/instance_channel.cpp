/*
 * Builds and reads the channel's four-byte big-endian length prefix; ChannelFrameLength reads at
 * most four bytes, so "\0\0\1\2" gives 258.
 */
#include "app/instance_channel.h"

namespace tessellink {

std::string ChannelFrame(std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                    static_cast<char>(n)};
  frame += text;
  return frame;
}

std::uint32_t ChannelFrameLength(std::string_view head) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4 && i < head.size(); ++i) n = (n << 8) | static_cast<unsigned char>(head[i]);
  return n;
}

}  // namespace tessellink
