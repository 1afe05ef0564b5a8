// A small model with names and values from the bytes, written by punch to a
// file in a private folder.  Written, the file holds one record per defined
// atom in model order, each of its exact width (71 characters, 80 with an
// occupancy outside 0..9.9999); refused, the file is as it was before.
// Either way nothing else is left in the folder.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "library/general/model/coordout.hpp"
#include "library/general/model/startup.hpp"
#include "library/general/symmetry/cell.hpp"

namespace {

namespace fs = std::filesystem;
using zan::fuzz::check;
using namespace zan::model;

std::string text(zan::fuzz::Bytes& in) {
  std::string s;
  for (int k = in.byte() % 7; k > 0; --k) s += static_cast<char>(in.byte());
  return s;
}

float value(zan::fuzz::Bytes& in, bool raw) {
  if (raw) return in.raw_float();
  const int hi = in.byte();
  return static_cast<float>(static_cast<std::int16_t>(hi << 8 | in.byte())) / 16.0f;
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  initgeneral("fuzz");
  zan::fuzz::Bytes in(data, size);
  const std::uint8_t mode = in.byte();
  const char* const kinds[] = {"ATOMC", "ATOM", "ATOMB", "ATOMG", "ATOMX"};
  const RecordType rectype(kinds[((mode >> 1) & 7) % 5]);
  const zan::fuzz::InputFolder dir("zan_fuzz_punch");
  const fs::path file = fs::path(dir.path) / "model.txt";
  const std::string old = (mode & 0x10) ? "an older file\n" : "";
  if (!old.empty()) std::ofstream(file, std::ios::binary) << old;

  std::vector<int> widths;  // record widths in model order, for the atoms punch writes
  try {
    if (mode & 0x20) zan::sym::celmak(10.0f, 20.0f, 30.0f, 90.0f, 90.0f, 90.0f);
    for (int k = 0; k < 8 && in.left() > 0; ++k) {
      const Name4 chain(text(in)), residue(text(in)), type(text(in));
      const AtomName atom(text(in));
      if (residue == ",,,,") continue;
      const float xyz[3] = {value(in, mode & 1), value(in, mode & 1), value(in, mode & 1)};
      const float b = value(in, mode & 1), occ = value(in, mode & 1);
      makatm(chain, residue, atom, type, 'C', xyz, b, occ);
    }
    // After any conversion, so the occupancies are those written.
    for (std::int32_t c = 1; c <= specific.nchs; ++c)
      for (std::int32_t r = specific.chsrss1[c]; r != -1; r = specific.rssnext[r])
        for (std::int32_t a = specific.rssatm1[r]; a != -1; a = atoms.atmnext[a]) {
          if ((atoms.atmflags[a] & ATM_DEFINED) == 0) continue;
          const float occ = atoms.atmocc[a];
          widths.push_back(occ >= 0.0f && occ < 9.99995f ? 71 : 80);
        }
    punch(file.string(), rectype);
  } catch (const zan::fuzz::ProcessEnded& e) {
    check(e.status == 1, "status of a punch or model report");
    check(old.empty() ? !fs::exists(file) : zan::fuzz::file_text(file) == old, "a refused punch touched the file");
    check(dir.files() == (old.empty() ? 0 : 1), "a refused punch left a file behind");
    return 0;
  }
  const std::string got = zan::fuzz::file_text(file);
  std::size_t at = 0;
  for (int w : widths) {
    check(at + static_cast<std::size_t>(w) < got.size() && got[at + static_cast<std::size_t>(w)] == '\n',
          "a record of the wrong width");
    check(got.compare(at, 6, std::string(rectype.view().substr(0, 6))) == 0, "a record of the wrong type");
    at += static_cast<std::size_t>(w) + 1;
  }
  check(at == got.size(), "records beyond the defined atoms");
  check(dir.files() == 1, "punch left a temporary behind");
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(punch, one_input)
