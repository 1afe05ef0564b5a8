/*
 * Keeps the parameter kinds in two parallel structs, numbers in `parameters` and texts in
 * `cparameters`, which share the kind number and the count `npar`; makpar appends a kind after
 * asking getpar whether the name is taken.
 */
#include "library/general/model/params.hpp"

#include <string>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/model/names.hpp"

namespace zan::model {

Parameters parameters;
CParameters cparameters;

namespace {

constexpr float unset = -9999.0f;

std::string defined_twice_message(const ParName& name) {
  return "Attempt to define parameter type " + shown(name) + " when that type has already been defined.";
}

}  // namespace

// Both checks come before the count is raised, so a refused definition leaves the table as it was.
void makpar(const ParName& name, const ParName& parclass, const ParName& kind, float limit1, float limit2,
            float third) {
  if (parexists(name)) diag::internalerror(defined_twice_message(name));
  Parameters& p = parameters;
  if (p.npar >= PARMAX) diag::allocationerror("parmax", "number of parameter kinds");
  const std::int32_t k = ++p.npar;
  cparameters.parname[k] = name;
  cparameters.parclass[k] = parclass;
  cparameters.parkind[k] = kind;
  p.parint1[k] = 0;
  p.parlim[k] = {limit1, limit2};
  p.parlim2[k] = {limit1, limit2};
  p.parint2[k] = 0;
  p.parflt1[k] = unset;
  p.parval[k] = third;
  p.parval2[k] = third;
  p.parflt2[k] = unset;
}

// A plain scan is enough, as the table holds at most ten kinds.
std::int32_t getpar(const ParName& name) {
  for (std::int32_t k = 1; k <= parameters.npar; ++k)
    if (cparameters.parname[k] == name) return k;
  return -1;
}

bool parexists(const ParName& name) { return getpar(name) != -1; }

}  // namespace zan::model
