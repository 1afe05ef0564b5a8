// Splitting a report's message into the pieces its lines hold.  Pieces have
// at most 61 characters and are broken at blanks; a piece broken at a blank
// ends with it, and the blanks after a break are skipped.  A word longer than
// 60 characters is cut into pieces of 61 characters, so no part of a message
// is ever lost.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zan {

// The pieces of msg after its first `skip` characters (leading blanks of the
// rest skipped).  An empty or all-blank rest gives no piece.
std::vector<std::string_view> split_message(std::string_view msg, std::size_t skip = 0);

}  // namespace zan
