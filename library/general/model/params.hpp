// Parameter kinds: the named per-atom parameters ("OCC", "B", "XYZ") that
// the programs refine, each with a class, a kind and its defining numbers.
// The library defines the kinds and finds them by name; the programs read
// and change the values, and alone give meaning to the fields marked so.
#pragma once

#include <array>
#include <cstdint>

#include "library/base/fixed_text.hpp"
#include "library/general/model/registry.hpp"

namespace zan::model {

using ParName = FixedText<8>;  // parameter kind name, class and kind

inline constexpr std::int32_t PARMAX = 10;

// Kind k (from 1) is member[k].  Members are in the table's fixed order.
struct Parameters {
  std::int32_t npar = 0;
  Records<std::int32_t, PARMAX> parint1;          // programs' integer, 0 at definition
  Records<std::array<float, 2>, PARMAX> parlim;   // the two limits given at definition
  Records<std::array<float, 2>, PARMAX> parlim2;  // second copy of the two limits
  Records<std::int32_t, PARMAX> parint2;          // programs' integer, 0 at definition
  Records<float, PARMAX> parflt1;                 // programs' value, -9999.0 at definition
  Records<float, PARMAX> parval;                  // the third number given at definition
  Records<float, PARMAX> parval2;                 // second copy of the third number
  Records<float, PARMAX> parflt2;                 // programs' value, -9999.0 at definition
};
extern Parameters parameters;

struct CParameters {
  Records<ParName, PARMAX> parname;
  Records<ParName, PARMAX> parclass;
  Records<ParName, PARMAX> parkind;
};
extern CParameters cparameters;

// Defines kind npar + 1.  Names longer than 8 characters are cut, for
// comparing as for storing, so two long names sharing their first 8
// characters are one kind.  A second definition of a name is an internal
// error; an eleventh kind the capacity report.
void makpar(const ParName& name, const ParName& parclass, const ParName& kind, float limit1, float limit2,
            float third);

// The first kind of that name, -1 when there is none.  Creates nothing.
std::int32_t getpar(const ParName& name);
bool parexists(const ParName& name);

}  // namespace zan::model
