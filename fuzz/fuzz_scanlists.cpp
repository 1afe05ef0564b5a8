// The order and weight lists of the scan tool, both parsers on the whole
// input.  Either a refusal with its message, or a list whose items are in
// range (orders from 0 whose normal matrix can be stored, finite weights
// above 0), distinct, and read back the same from their own texts.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "hartab/scan.hpp"
#include "hartab/tool.hpp"
#include "library/base/numread.hpp"

namespace {

using zan::fuzz::check;
using namespace zan::hartab;

void hmax_list(const std::string& text) {
  std::vector<std::int32_t> orders;
  std::string error;
  if (!parse_hmax_list(text, orders, error)) {
    check(!error.empty(), "an hmax list refused without a message");
    return;
  }
  check(!orders.empty(), "an empty hmax list accepted");
  std::string joined;
  for (std::int32_t h : orders) {
    check(h >= 0 && storable_order(h), "an hmax out of range");
    joined += (joined.empty() ? "" : ",") + std::to_string(h);
  }
  std::vector<std::int32_t> sorted = orders;
  std::sort(sorted.begin(), sorted.end());
  check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "an hmax listed twice");
  std::vector<std::int32_t> again;
  check(parse_hmax_list(joined, again, error) && again == orders, "an hmax list does not read back");
}

void wt_list(const std::string& text) {
  std::vector<float> weights;
  std::vector<std::string> texts;
  std::string error;
  if (!parse_wt_list(text, weights, texts, error)) {
    check(!error.empty(), "a wt list refused without a message");
    return;
  }
  check(!weights.empty() && weights.size() == texts.size(), "wt list sizes");
  std::string joined;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    check(std::isfinite(weights[i]) && weights[i] > 0.0f, "a wt out of range");
    const auto back = zan::parse_number<float>(texts[i]);
    check(back && *back == weights[i], "a wt text does not read back as its value");
    for (std::size_t k = 0; k < i; ++k) check(weights[k] != weights[i], "a wt listed twice");
    joined += (i ? "," : "") + texts[i];
  }
  std::vector<float> again;
  std::vector<std::string> again_texts;
  check(parse_wt_list(joined, again, again_texts, error) && again == weights && again_texts == texts,
        "a wt list does not read back");
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  const std::string text = zan::fuzz::as_text(data, size);
  hmax_list(text);
  wt_list(text);
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(scanlists, one_input)
