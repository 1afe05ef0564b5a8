#include "library/general/model/index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zan::model {
namespace {

using Key = std::pair<std::int32_t, std::string>;

// Every key holds exactly its records, in record order.
template <std::int32_t N>
void expect_holds(const NameIndex<N>& idx, const std::map<Key, std::vector<std::int32_t>>& want) {
  for (const auto& [key, records] : want) {
    SCOPED_TRACE(key.second);
    std::vector<std::int32_t> got;
    for (std::int32_t r = idx.first(key.first, FixedText<4>(key.second)); r != -1; r = idx.next(r))
      got.push_back(r);
    ASSERT_EQ(got, records);
  }
}

TEST(NameIndex, RenamingKeepsEveryOtherKeyReachable) {
  // Half the slots in use: many keys share probe runs, and a renaming that
  // empties a slot in the middle of one must not cut the run short.
  constexpr std::int32_t n = 64;
  NameIndex<n> idx;
  std::map<Key, std::vector<std::int32_t>> want;
  std::vector<Key> key_of(n + 1);
  for (std::int32_t r = 1; r <= n; ++r) {
    key_of[static_cast<std::size_t>(r)] = {r % 3, "K" + std::to_string(r)};
    idx.add(r % 3, FixedText<4>("K" + std::to_string(r)), r);
    want[key_of[static_cast<std::size_t>(r)]].push_back(r);
  }
  expect_holds(idx, want);
  // Rename each record in turn, every second one onto a name in use.
  for (std::int32_t r = 1; r <= n; ++r) {
    SCOPED_TRACE(r);
    Key& k = key_of[static_cast<std::size_t>(r)];
    idx.remove(k.first, FixedText<4>(k.second), r);
    auto& old = want[k];
    old.erase(std::find(old.begin(), old.end(), r));
    if (old.empty()) want.erase(k);
    k.second = r % 2 == 0 ? "K" + std::to_string(n - r + 1) : "N" + std::to_string(r);
    idx.insert(k.first, FixedText<4>(k.second), r);
    auto& now = want[k];
    now.insert(std::lower_bound(now.begin(), now.end(), r), r);
    expect_holds(idx, want);
  }
}

}  // namespace
}  // namespace zan::model
