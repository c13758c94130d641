#pragma once
// The page server behind http://vesk.localhost/: the start page, the panel,
// the background (streamed in ranges when it is a video), the logo, look
// previews and cached site icons.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "main/server/page_cache.h"
#include "platform/types.h"
#include "util/media_types.h"

namespace vesk {

inline constexpr std::uint64_t kMaxChunk = 2097152;  // bytes per ranged response

SchemeResponse serve(const PageCache& cache, const SchemeRequest& request);

// The byte range a Range header value asks for: the start and, when given,
// the end. Anything unreadable asks for everything from 0.
struct ByteRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> end;
};
ByteRange parse_range(std::optional<std::string_view> header);

}  // namespace vesk
