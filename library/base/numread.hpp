// The one reader of numbers in free-form text, for command-line values and
// the samples of the Fourier table tool.
//
// An integer item is an optional sign and decimal digits within the range of
// the wanted type.  A float item is an optional sign, digits with an optional
// decimal point (".5" and "5." included), and an optional exponent introduced
// by E or D in either case; integer items are accepted as floats.  Nothing
// else is a number: no "inf", "nan" or hexadecimal forms, no value outside
// the finite range of the wanted type.  Decimal text is rounded once,
// directly to the wanted type (a 4-byte float is never read through an
// 8-byte one); values too small for the type round to zero or a subnormal.
// The reading does not depend on the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zan {

// Reads one complete item (already cut out of its text) as T, one of
// std::int32_t, std::int64_t, float, double; nullopt when it is not a number
// of that type.
template <class T>
std::optional<T> parse_number(std::string_view item);

// The outcome of reading the first item of a free-form value.
enum class ReadStatus {
  value,      // a number was read
  empty,      // the value begins with a comma or a slash: no item, keep the variable
  blank,      // the value holds nothing but blanks
  bad,        // the first item is not a number of the wanted type
};

template <class T>
struct ReadResult {
  ReadStatus status;
  T value{};
};

// Skips leading blanks and reads the first item, which ends at a blank, a
// comma, a slash or the end of the text; what follows is ignored.
template <class T>
ReadResult<T> read_first_number(std::string_view text);

extern template std::optional<std::int32_t> parse_number<std::int32_t>(std::string_view);
extern template std::optional<std::int64_t> parse_number<std::int64_t>(std::string_view);
extern template std::optional<float> parse_number<float>(std::string_view);
extern template std::optional<double> parse_number<double>(std::string_view);
extern template ReadResult<std::int32_t> read_first_number<std::int32_t>(std::string_view);
extern template ReadResult<std::int64_t> read_first_number<std::int64_t>(std::string_view);
extern template ReadResult<float> read_first_number<float>(std::string_view);
extern template ReadResult<double> read_first_number<double>(std::string_view);

}  // namespace zan
