#include "library/base/message.hpp"

namespace zan {

std::vector<std::string_view> split_message(std::string_view msg, std::size_t skip) {
  std::vector<std::string_view> pieces;
  const std::size_t L = msg.size();
  std::size_t p = skip;  // characters already written (positions 1..p)
  for (;;) {
    // 0-based index of the next character to write
    std::size_t start = p;
    while (start < L && msg[start] == ' ') ++start;
    if (start >= L) break;
    std::size_t end;  // 0-based index of the piece's last character
    if (start + 60 < L - 1) {
      end = start + 60;
      if (msg[end] != ' ') {
        std::size_t e = end;
        while (e > start && msg[e] != ' ') --e;
        // A word of more than 60 characters is cut, not dropped.
        if (e > start) end = e;
      }
    } else {
      end = L - 1;
    }
    pieces.push_back(msg.substr(start, end - start + 1));
    p = end + 1;
  }
  return pieces;
}

}  // namespace zan
