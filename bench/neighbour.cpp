// The nearest-image query of the neighbour grid on real crystals, beside
// the literal search it replaces (every entry's image recomputed, a root for
// each) and, where gemmi's headers are installed (Debian gemmi-dev), gemmi's
// NeighborSearch::find_nearest_atom, its C++ search, on the same atoms and
// the same points.  The setup checks that all of them give the same answers.
//
// Crystals: 1TII (P 31 2 1, 5,684 atoms) and 1HPV (P 61, 1,631 atoms) as
// Debian's pymol-data ships them; the GOO zeolite framework (C 2 2 21,
// 13 sites), the public-domain cell and sites of the IZA database as Debian's
// libavogadro-data ships them; and a small organic molecule, C21 H26 O4 of
// entry 1501936 of the Crystallography Open Database (P -1, 51 sites with
// the riding hydrogens; the database's entries are in the public domain).
// Arguments: crystal (0 to 3) and cell edge (6, 10 Angstrom); gemmi's search
// radius, which sets its cell size, is the edge.  Query points: 4,096, each
// a random atom moved by up to 2 Angstrom in a random direction, where the
// grid holds every image within 2 Angstrom (see prepare).  Counter
// "entries": entries (gemmi: marks) looked at per query, the mean over the
// points; the grid's search reads its own cell and then the block less the
// layers it leaves out, the literal search all 27 cells.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/base/fixed_text.hpp"
#include "library/base/numread.hpp"
#include "library/general/model/grid.hpp"
#include "library/general/model/registry.hpp"
#include "library/general/model/symcopies.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/sgname.hpp"
#include "library/general/symmetry/symcode.hpp"
#include "tests/library/general/model/copies_model.hpp"

#ifdef ZAN_HAVE_GEMMI
#include <gemmi/neighbor.hpp>
#include <gemmi/symmetry.hpp>
#endif

namespace {

using namespace zan;
using namespace zan::model;
using sym::make_op;

constexpr float third = 1.0f / 3.0f, sixth = 1.0f / 6.0f;

const test::Group p3121{
    "P 31 2 1",
    "P",
    {sym::identity_op, make_op(0, -1, 0, 1, -1, 0, 0, 0, 1, 0, 0, third),
     make_op(-1, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2 * third), make_op(0, 1, 0, 1, 0, 0, 0, 0, -1),
     make_op(1, -1, 0, 0, -1, 0, 0, 0, -1, 0, 0, 2 * third),
     make_op(-1, 0, 0, -1, 1, 0, 0, 0, -1, 0, 0, third)}};
const test::Group p61{
    "P 61",
    "P",
    {sym::identity_op, make_op(1, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, sixth),
     make_op(0, 1, 0, -1, 1, 0, 0, 0, 1, 0, 0, 5 * sixth), make_op(0, -1, 0, 1, -1, 0, 0, 0, 1, 0, 0, third),
     make_op(-1, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2 * third),
     make_op(-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0.5f)}};
const test::Group c2221{
    "C 2 2 21",
    "C",
    {sym::identity_op, make_op(-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0.5f),
     make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0.5f), make_op(1, 0, 0, 0, -1, 0, 0, 0, -1)}};

const test::Group p1bar{"P -1", "P", {sym::identity_op, make_op(-1, 0, 0, 0, -1, 0, 0, 0, -1)}};

// GOO: cell 8.748 11.039 17.475 90 90 90, fractional sites.
constexpr float goo_cell[6] = {8.748f, 11.039f, 17.475f, 90, 90, 90};
constexpr std::array<float, 3> goo_sites[] = {
    {0.7172f, 0.9940f, 0.8431f}, {0.8382f, 0.0543f, 0.7080f}, {0.6420f, 0.1945f, 0.7754f},
    {0.9181f, 0.1741f, 0.8320f}, {0.8607f, 0.1012f, 0.0391f}, {0.6926f, 0.2419f, 0.1301f},
    {0.9518f, 0.1407f, 0.1782f}, {0.5759f, 0.4371f, 0.0635f}, {0.7811f, 0.1023f, 0.7903f},
    {0.8023f, 0.1253f, 0.1252f}, {0.5893f, 0.3612f, 0.1420f}, {0.5000f, 0.2770f, 0.7500f},
    {0.9685f, 0.0000f, 0.0000f}};
// COD 1501936 (Stewart, McDonald & West, Org. Lett. 13 (2011) 720,
// C21 H26 O4, 173 K): cell, and the fractional sites in the entry's order,
// O1 O2 H2O O3 O4 C1 H1A H1B ... C21 H21, as one molecule.
constexpr float cod1501936_cell[6] = {8.2302f, 8.2837f, 13.1837f, 79.9846f, 82.2194f, 77.7988f};
constexpr std::array<float, 3> cod1501936_sites[] = {
    {0.43325f, 0.00289f, 0.22205f},   {0.25690f, 0.06668f, 0.48190f},   {0.1572f, 0.0969f, 0.4682f},
    {0.03180f, 0.07400f, 0.35068f},   {-0.05742f, 0.12277f, 0.18848f},  {0.23130f, 0.31699f, 0.05350f},
    {0.1668f, 0.2801f, 0.0066f},      {0.1966f, 0.4394f, 0.0512f},      {0.41826f, 0.26953f, 0.02240f},
    {0.4570f, 0.3551f, -0.0324f},     {0.4466f, 0.1600f, -0.0026f},     {0.49496f, 0.26142f, 0.12251f},
    {0.5020f, 0.3746f, 0.1340f},      {0.6086f, 0.1915f, 0.1204f},      {0.37765f, 0.18364f, 0.20769f},
    {0.37169f, 0.22671f, 0.31723f},   {0.2716f, 0.3123f, 0.3326f},      {0.4728f, 0.2685f, 0.3250f},
    {0.36401f, 0.05939f, 0.38863f},   {0.4795f, 0.0130f, 0.4087f},      {0.33164f, -0.05107f, 0.31315f},
    {0.3766f, -0.1709f, 0.3390f},     {0.14955f, -0.03284f, 0.28705f},  {0.09823f, -0.20349f, 0.30165f},
    {0.1342f, -0.2692f, 0.3677f},     {-0.0251f, -0.1870f, 0.3061f},    {0.17450f, -0.30157f, 0.21329f},
    {0.2980f, -0.3217f, 0.2093f},     {0.1393f, -0.4111f, 0.2257f},     {0.11557f, -0.20110f, 0.11223f},
    {-0.0079f, -0.1821f, 0.1166f},    {0.1615f, -0.2652f, 0.0546f},     {0.17208f, -0.03337f, 0.09030f},
    {0.2952f, -0.0536f, 0.0750f},     {0.1235f, 0.0326f, 0.0277f},      {0.12298f, 0.06918f, 0.17872f},
    {0.20338f, 0.22587f, 0.16509f},   {0.1286f, 0.3076f, 0.2067f},      {-0.11096f, 0.13931f, 0.29369f},
    {-0.1989f, 0.0710f, 0.3197f},     {-0.17827f, 0.31719f, 0.31250f},  {-0.21011f, 0.44865f, 0.23268f},
    {-0.1901f, 0.4287f, 0.1628f},     {-0.27164f, 0.61039f, 0.25492f},  {-0.2950f, 0.7001f, 0.2001f},
    {-0.29871f, 0.64062f, 0.35582f},  {-0.3359f, 0.7515f, 0.3706f},     {-0.2715f, 0.5084f, 0.43574f},
    {-0.2928f, 0.5283f, 0.5056f},     {-0.2133f, 0.34710f, 0.41411f},   {-0.1973f, 0.2566f, 0.4692f}};

struct Source {
  const char* name;
  const test::Group* group;
  const char* symbol;  // the group's symbol as getsgname writes it, which names no centre
  const char* pdb;     // a PDB file, or null for the sites below
  const float* cell = nullptr;
  std::span<const std::array<float, 3>> sites{};
  bool gather = false;  // each site moved by whole cells next to the first
};
const Source sources[] = {
    {"1TII", &p3121, "P 31 2 1", "/usr/share/pymol/data/demo/1tii.pdb"},
    {"1HPV", &p61, "P 61", "/usr/share/pymol/data/tut/1hpv.pdb"},
    {"GOO", &c2221, "C 2 2 21", nullptr, goo_cell, goo_sites, true},
    {"COD 1501936", &p1bar, "P 1", nullptr, cod1501936_cell, cod1501936_sites},
};

float field(const std::string& line, std::size_t from, std::size_t width, bool& ok) {
  std::string_view v = std::string_view(line).substr(std::min(from, line.size()), width);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  const auto x = parse_number<float>(v);
  if (!x) ok = false;
  return x.value_or(0.0f);
}

struct Loaded {
  std::string error;  // empty when loaded
  float cell[6]{};
  std::vector<std::array<float, 3>> atoms;  // PDB Cartesian ("B"), or fractional
  bool fractional = false;
};

Loaded load(const Source& src) {
  Loaded l;
  if (src.pdb == nullptr) {
    std::copy(src.cell, src.cell + 6, l.cell);
    // A framework's sites are gathered so that the model is one compact
    // piece of it, as a model would be given; a molecule's are as listed.
    for (const auto& f : src.sites) {
      std::array<float, 3> x = f;
      if (src.gather)
        for (int i = 0; i < 3; ++i) x[i] -= std::round(x[i] - src.sites[0][i]);
      l.atoms.push_back(x);
    }
    l.fractional = true;
    return l;
  }
  std::ifstream in(src.pdb);
  if (!in) {
    l.error = std::string(src.pdb) + " not found (Debian pymol-data)";
    return l;
  }
  bool cell = false, ok = true;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("CRYST1", 0) == 0) {
      const std::size_t at[6][2] = {{6, 9}, {15, 9}, {24, 9}, {33, 7}, {40, 7}, {47, 7}};
      for (int i = 0; i < 6; ++i) l.cell[i] = field(line, at[i][0], at[i][1], ok);
      cell = true;
    } else if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0) {
      l.atoms.push_back({field(line, 30, 8, ok), field(line, 38, 8, ok), field(line, 46, 8, ok)});
    }
  }
  if (!cell || !ok || l.atoms.empty()) l.error = std::string(src.pdb) + ": no cell or unreadable atoms";
  return l;
}

// One crystal's model, grid and query points.
struct Setup {
  std::string error;
  int crystal = -1;
  float edge = 0.0f;
  std::int32_t head = -1;
  std::vector<std::array<float, 3>> points;
  double entries = 0;   // per query, of the 27 cells
  double searched = 0;  // per query, read by the grid's search
};
Setup current;

// Entries of the 27 cells around a point, as the search walks them.
std::int64_t entries_near(const std::array<float, 3>& p) {
  const Spacial& g = spacial;
  std::int32_t c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = gridcell(p[i], g.nbmin[i], g.nbscale, g.nbsize[i]);
    if (c[i] == 0) return 0;
  }
  std::int64_t n = 0;
  for (std::int32_t i = std::max(c[0] - 1, 1); i <= std::min(c[0] + 1, g.nbsize[0] + 1); ++i)
    for (std::int32_t j = std::max(c[1] - 1, 1); j <= std::min(c[1] + 1, g.nbsize[1] + 1); ++j)
      n += g.nbstart[g.cell(i, j, std::min(c[2] + 1, g.nbsize[2] + 1)) + 1] -
           g.nbstart[g.cell(i, j, std::max(c[2] - 1, 1))];
  return n;
}

// Entries the grid's search reads at a point: its own cell, then the
// block it keeps (gridsearchcells); the build's entries only.
std::int64_t entries_searched(const std::array<float, 3>& p) {
  const Spacial& g = spacial;
  std::array<std::int32_t, 3> c, lo, hi;
  if (!gridsearchcells(p, c, lo, hi)) return 0;
  const std::size_t own = g.cell(c[0], c[1], c[2]);
  std::int64_t n = g.nbstart[own + 1] - g.nbstart[own];
  for (std::int32_t i = lo[0]; i <= hi[0]; ++i)
    for (std::int32_t j = lo[1]; j <= hi[1]; ++j)
      n += g.nbstart[g.cell(i, j, hi[2]) + 1] - g.nbstart[g.cell(i, j, lo[2])];
  return n;
}

const Setup& prepare(int crystal, float edge) {
  if (current.crystal == crystal && current.edge == edge) return current;
  current = Setup{};
  current.crystal = crystal;
  current.edge = edge;
  const Source& src = sources[crystal];
  const Loaded l = load(src);
  if (!l.error.empty()) {
    current.error = l.error;
    return current;
  }
  test::fresh_crystal(*src.group, l.cell[0], l.cell[1], l.cell[2], l.cell[3], l.cell[4], l.cell[5]);
  FixedText<11> name;
  sym::getsgname(name);
  if (name.trimmed() != src.symbol) {
    current.error = "the operators make " + std::string(name.trimmed()) + ", not " + src.symbol;
    return current;
  }
  for (std::size_t n = 0; n < l.atoms.size(); ++n) {
    std::array<float, 3> x = l.atoms[n];
    sym::fixcor(x, l.fractional ? ' ' : 'B', 'C');
    test::add_atom(static_cast<std::int32_t>(n), x);
  }
  resetgrid();
  generatesyc(current.head);
  generategrid(edge, current.head);
  std::mt19937 gen(20);
  std::uniform_int_distribution<std::int32_t> pick(1, atoms.natm);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  // Images beyond the grid's cells are not entered, and the list of copies
  // holds those whose centre lies within 1.55 R of the model's centre c (R
  // the box's half-diagonal, at least 10 Angstrom), so that every atom of a
  // copy left out lies 0.55 R or more from c.  A point is kept when
  // everything within 2 Angstrom of it lies inside the cells and nearer c
  // than that.
  const Spacial& g = spacial;
  float centre[3], r2 = 0.0f;
  for (int i = 0; i < 3; ++i) {
    centre[i] = 0.5f * (g.nbmin[i] + g.nbmax[i]);
    r2 += (centre[i] - g.nbmin[i]) * (centre[i] - g.nbmin[i]);
  }
  const float reach = 0.55f * std::max(10.0f, std::sqrt(r2)) - 2.1f;
  std::int64_t seen = 0, read = 0;
  while (current.points.size() < 4096) {
    const float d[3] = {u(gen), u(gen), u(gen)};
    const float r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (r2 > 4.0f || r2 < 0.01f) continue;
    const auto& a = atoms.atmxyz[pick(gen)];
    const std::array<float, 3> p = {a[0] + d[0], a[1] + d[1], a[2] + d[2]};
    bool inside = true;
    float c2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
      c2 += (p[i] - centre[i]) * (p[i] - centre[i]);
      const float lo = g.nbmin[i] - 0.5f * edge,
                  hi = g.nbmin[i] + (static_cast<float>(g.nbsize[i]) + 0.5f) * edge;
      inside = inside && p[i] > lo + 2.1f && p[i] < hi - 2.1f;
    }
    if (!inside || c2 > reach * reach) continue;
    current.points.push_back(p);
    seen += entries_near(current.points.back());
    read += entries_searched(current.points.back());
  }
  current.entries = static_cast<double>(seen) / static_cast<double>(current.points.size());
  current.searched = static_cast<double>(read) / static_cast<double>(current.points.size());
  return current;
}

// The search as it was: every entry's image recomputed from its atom and
// operator, and its distance rooted, in the same order with the same test.
void literal_nearest(const std::array<float, 3>& p, std::int32_t& atm, std::int32_t& syc, float& dist) {
  const Spacial& g = spacial;
  atm = syc = -1;
  dist = 10000.0f;
  std::int32_t c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = gridcell(p[i], g.nbmin[i], g.nbscale, g.nbsize[i]);
    if (c[i] == 0) return;
  }
  for (std::int32_t i = std::max(c[0] - 1, 1); i <= std::min(c[0] + 1, g.nbsize[0] + 1); ++i)
    for (std::int32_t j = std::max(c[1] - 1, 1); j <= std::min(c[1] + 1, g.nbsize[1] + 1); ++j) {
      const std::int32_t p0 = g.nbstart[g.cell(i, j, std::max(c[2] - 1, 1))];
      const std::int32_t p1 = g.nbstart[g.cell(i, j, std::min(c[2] + 1, g.nbsize[2] + 1)) + 1];
      for (std::int32_t q = p0; q < p1; ++q) {
        const GridEntry& en = g.nbentry[q];
        if ((atoms.atmflags[en.atm] & ATM_DEFINED) == 0) continue;
        float y[3];
        sym::applyop(sym::transformation.sycop[en.syc], atoms.atmxyz[en.atm].data(), y);
        const float d = sym::distance(y, p.data());
        if (d < dist && std::fabs(d) > 1.0e-7f) {
          dist = d;
          atm = en.atm;
          syc = en.syc;
        }
      }
    }
}

bool same_answers(benchmark::State& state, const Setup& s) {
  for (const auto& p : s.points) {
    std::int32_t a1, s1, a2, s2;
    float d1, d2;
    nearestatomingrid(p, a1, s1, d1);
    literal_nearest(p, a2, s2, d2);
    if (a1 != a2 || s1 != s2 || d1 != d2 || a1 == -1) {
      state.SkipWithError("the grid and the literal search differ");
      return false;
    }
  }
  return true;
}

void label(benchmark::State& state, const Setup& s) {
  state.SetLabel(std::string(sources[s.crystal].name) + " " + sources[s.crystal].group->name);
}

// The queries of `search` at the setup's points, one a round, with the
// setup's entries per query.
template <class Search>
void time_queries(benchmark::State& state, const Setup& s, Search&& search, double entries) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::int32_t atm, syc;
    float dist;
    search(s.points[i++ & 4095], atm, syc, dist);
    benchmark::DoNotOptimize(dist);
    benchmark::DoNotOptimize(atm);
  }
  label(state, s);
  state.counters["entries"] = entries;
}

void BM_Nearest(benchmark::State& state) {
  const Setup& s = prepare(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  if (!same_answers(state, s)) return;
  time_queries(state, s, nearestatomingrid, s.searched);
}

void BM_NearestLiteral(benchmark::State& state) {
  const Setup& s = prepare(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  time_queries(state, s, literal_nearest, s.entries);
}

#ifdef ZAN_HAVE_GEMMI
// gemmi's search over the same atoms: its cell is given the matrices of
// system "C", so that its positions are the model's coordinates as they are.
struct GemmiSetup {
  std::unique_ptr<gemmi::Model> model;
  std::unique_ptr<gemmi::NeighborSearch> ns;
  std::vector<gemmi::Position> points;
  double entries = 0;
};

std::string build_gemmi(const Setup& s, GemmiSetup& gs) {
  const auto& x = sym::crystal;
  gemmi::UnitCell cell;
  cell.set(x.cell[0], x.cell[1], x.cell[2], x.cell[3], x.cell[4], x.cell[5]);
  const auto& m = x.cmat;
  const auto& v = x.cinv;
  cell.orth.mat = gemmi::Mat33(m[0], 0, 0, m[1], m[2], 0, m[3], m[4], m[5]);
  cell.frac.mat = gemmi::Mat33(v[0], 0, 0, v[1], v[2], 0, v[3], v[4], v[5]);
  cell.orth.vec = cell.frac.vec = gemmi::Vec3();
  const gemmi::SpaceGroup* sg = gemmi::find_spacegroup_by_name(sources[s.crystal].group->name);
  if (sg == nullptr) return "gemmi does not know the group";
  cell.set_cell_images_from_spacegroup(sg);
  gs.model = std::make_unique<gemmi::Model>("1");
  gs.model->chains.emplace_back("A");
  gemmi::Residue r;
  for (std::int32_t a = 1; a <= atoms.natm; ++a) {
    gemmi::Atom at;
    at.name = "C";
    at.element = gemmi::El::C;
    at.pos = gemmi::Position(atoms.atmxyz[a][0], atoms.atmxyz[a][1], atoms.atmxyz[a][2]);
    r.atoms.push_back(at);
  }
  gs.model->chains[0].residues.push_back(r);
  gs.ns = std::make_unique<gemmi::NeighborSearch>(*gs.model, cell, s.edge);
  gs.ns->populate();
  std::int64_t seen = 0;
  for (const auto& p : s.points) {
    const gemmi::Position q(p[0], p[1], p[2]);
    gs.points.push_back(q);
    gs.ns->for_each_cell(q, [&](std::vector<gemmi::NeighborSearch::Mark>& marks, const gemmi::Fractional&) {
      seen += static_cast<std::int64_t>(marks.size());
    });
    // The same nearest atom, image and distance.
    const gemmi::NeighborSearch::Mark* mk = gs.ns->find_nearest_atom(q);
    std::int32_t atm, syc;
    float dist;
    nearestatomingrid(p, atm, syc, dist);
    if (mk == nullptr || atm == -1) return "an answer is missing";
    const gemmi::UnitCell& c = gs.ns->grid.unit_cell;
    const gemmi::Position mp = mk->pos();
    gemmi::Fractional f = c.fractionalize(mp - q);
    f = gemmi::Fractional(std::round(f.x), std::round(f.y), std::round(f.z));
    const gemmi::Position image = mp - c.orthogonalize(f);
    float y[3];
    sym::applyop(sym::transformation.sycop[syc], atoms.atmxyz[atm].data(), y);
    const double apart = image.dist(gemmi::Position(y[0], y[1], y[2]));
    if (mk->atom_idx + 1 != atm || apart > 1e-3 || std::fabs(image.dist(q) - dist) > 1e-4)
      return "gemmi and the grid differ at a point: atom " + std::to_string(mk->atom_idx + 1) + " against " +
             std::to_string(atm) + ", images " + std::to_string(apart) + " apart; distances " +
             std::to_string(image.dist(q)) + " against " + std::to_string(dist) + " at " +
             std::to_string(q.x) + " " + std::to_string(q.y) + " " + std::to_string(q.z);
  }
  gs.entries = static_cast<double>(seen) / static_cast<double>(s.points.size());
  return "";
}

void BM_Gemmi(benchmark::State& state) {
  const Setup& s = prepare(static_cast<int>(state.range(0)), static_cast<float>(state.range(1)));
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  static std::map<std::pair<int, float>, GemmiSetup> built;
  GemmiSetup& gs = built[{s.crystal, s.edge}];
  if (!gs.ns) {
    const std::string e = build_gemmi(s, gs);
    if (!e.empty()) {
      built.erase({s.crystal, s.edge});
      state.SkipWithError(e.c_str());
      return;
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const auto* mk = gs.ns->find_nearest_atom(gs.points[i++ & 4095]);
    benchmark::DoNotOptimize(mk);
  }
  label(state, s);
  state.counters["entries"] = gs.entries;
}
#endif

void crystals(benchmark::internal::Benchmark* b) {
  for (int c = 0; c < static_cast<int>(std::size(sources)); ++c)
    for (int edge : {6, 10}) b->Args({c, edge});
}

BENCHMARK(BM_Nearest)->Apply(crystals);
BENCHMARK(BM_NearestLiteral)->Apply(crystals);
#ifdef ZAN_HAVE_GEMMI
BENCHMARK(BM_Gemmi)->Apply(crystals);
#endif

}  // namespace
