// The neighbour grid: the images of the atoms under a list of symmetry codes,
// sorted into cubic cells over the model's bounding box in system "C", so
// that the nearest image to a point is found by searching the point's cell
// and its 26 neighbours.
//
// The grid reads the atoms, so it lives in the model layer.  Its storage is
// sized to what a build uses (heads for the cells in use, entries grown as
// they are taken) instead of the full GRDSIZ^3 cells and CONMAX entries the
// capacities allow; the entry numbers, the scalars and every result are
// those of the full table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zan::model {

inline constexpr std::int32_t GRDSIZ = 155;       // cells per axis the capacity allows
inline constexpr std::int32_t CONMAX = 52000000;  // entries (atom images) the capacity allows

// One atom image in a cell.
struct GridEntry {
  std::int32_t atm = -1;   // atom number
  std::int32_t syc = -1;   // symmetry-code record: the image is sycop(syc) applied to the atom
  std::int32_t num = -1;   // its entry number
  std::int32_t next = -1;  // entry number of the next entry of the same cell; -1 ends
};

struct Spacial {
  // ---- the scalars of the grid -------------------------------------------
  // Extent n_x, n_y, n_z: cell indices 1..n + 1 are in use along each axis
  // (none when some n + 1 <= 0).
  std::array<std::int32_t, 3> nbsize{};
  float nbscale = 0.0f;          // 1 / cell edge (1/Angstrom)
  std::array<float, 3> nbmin{};  // minimum x, y, z of the defined atoms: centre of cell (1, 1, 1)
  std::array<float, 3> nbmax{};  // maximum x, y, z
  // First free entry, -1 for none.  A build takes entries 1, 2, .., and the
  // entries left are free from the top: CONMAX, CONMAX - 1, .. down to the
  // first not taken.
  std::int32_t nbfree = -1;

  // ---- storage sized to use ----------------------------------------------
  // A cell's list is its added entries (newest first, linked through
  // `next`) followed by the entries the build put in it, which lie side by
  // side in build order reversed, so a search reads them without chasing
  // links.  Cells are numbered with z fastest, so the three cells of one
  // z row of a search are one run of storage as well.
  std::int32_t* nbstart = nullptr;  // per cell + 1: first slot of its built run (null: every cell empty)
  std::int32_t* nbadd = nullptr;    // per cell: its newest added entry, -1 none
  std::size_t nbcells = 0;          // cells held at nbstart and nbadd
  std::int32_t nbbuilt = 0;         // entries taken by the build: numbers 1..nbbuilt
  std::int32_t nbadded = 0;         // entries taken since from the free list: CONMAX, CONMAX-1, ..
  GridEntry* nbentry = nullptr;     // by slot: the built runs, then the added entries in the order taken
  // By slot, the entry's image (sycop(syc) applied to the atom when it was
  // entered, by the same operations a search used to repeat): x at
  // [0, nbroom), y at [nbroom, 2 nbroom), z at [2 nbroom, 3 nbroom).
  float* nbimage = nullptr;
  std::size_t nbroom = 0;          // slots held at nbentry and nbimage
  std::int32_t* nbslot = nullptr;  // slot of built entry e at e - 1
  std::size_t nbbytes = 0;         // bytes held for all of the above

  // Position of cell (i, j, k), each from 1 and inside the grid.
  std::size_t cell(std::int32_t i, std::int32_t j, std::int32_t k) const {
    const auto ny = static_cast<std::size_t>(nbsize[1]) + 1, nz = static_cast<std::size_t>(nbsize[2]) + 1;
    return static_cast<std::size_t>(k - 1) +
           nz * (static_cast<std::size_t>(j - 1) + ny * static_cast<std::size_t>(i - 1));
  }
  // Slot of entry number e: the one place entry numbers meet storage.
  std::size_t slot(std::int32_t e) const {
    return e <= nbbuilt ? static_cast<std::size_t>(nbslot[e - 1])
                        : static_cast<std::size_t>(nbbuilt) + static_cast<std::size_t>(CONMAX - e);
  }
  const GridEntry& entry(std::int32_t e) const { return nbentry[slot(e)]; }
  std::int32_t nbatm(std::int32_t e) const { return entry(e).atm; }
  std::int32_t nbsyc(std::int32_t e) const { return entry(e).syc; }
  std::int32_t nbnext(std::int32_t e) const { return entry(e).next; }
  // First entry of cell (i, j, k), inside the grid; -1 when empty.
  std::int32_t head(std::int32_t i, std::int32_t j, std::int32_t k) const;
};
extern Spacial spacial;

// Builds the grid with cell edge `edge` (Angstrom) from every defined atom
// under every code of the list from head (-1: none), codes in list order,
// atoms in record order; the model is converted to "C" first.  An edge that
// is not a positive finite number with a finite reciprocal ends the run
// before anything changes, as does a list that does not end at record 1.
// An extent above 154 cells: the GRDSIZ line and capacity report.  More
// than CONMAX images inside: the CONMAX capacity report.
void generategrid(float edge, std::int32_t head);

// Enters the images of atom atm (its defined flag is not examined) under
// every code of the list from head, taking free entries.  The model must be
// held in "C".  No free entry for an image inside the grid: the CONMAX
// capacity report.
void addatomtogrid(std::int32_t atm, std::int32_t head);

// The nearest image to xyz (system "C", which the model must be held in)
// among the point's cell and its 26 neighbours: atm and syc (-1 when none),
// and its distance (10000.0 when none).  Images at distance 1e-7 or less
// (the point itself) are passed over; of equal distances the first met
// wins: cells with x outermost and z innermost, in a cell the newest entry
// first.  Defined flags are read now; the images are those computed when
// the entries were made, so moved atoms or changed codes need a new build.
void nearestatomingrid(std::span<const float, 3> xyz, std::int32_t& atm, std::int32_t& syc, float& dist);

// The cells nearestatomingrid reads at xyz: its own cell `own` first,
// alone, then the block from lo to hi along each axis, in search order
// (the neighbouring layers its own cell's best distance rules out are left
// out).  False, with nothing to read, when the point is outside the grid
// or the grid has no cells.  For measuring the search.
bool gridsearchcells(std::span<const float, 3> xyz, std::array<std::int32_t, 3>& own,
                     std::array<std::int32_t, 3>& lo, std::array<std::int32_t, 3>& hi);

// The start-up's emptying of the grid: no free entry (nbfree = -1) and
// every cell empty; the extent, scale and box are kept.  Releases the
// storage.
void resetgrid();

// Cell index along one axis (from 1) of coordinate x, or 0 when outside
// 1..n + 1 or not a number: decided on the float product, before any
// integer conversion.
std::int32_t gridcell(float x, float min, float scale, std::int32_t n);

// The report texts, built in one place each.
inline constexpr std::string_view bad_edge_message =
    "GENERATEGRID was called with a cell edge that is not a positive finite number.";
inline constexpr std::string_view grid_not_cartesian_message =
    "The neighbour grid is used while the model is not held in the Cartesian system C.";
inline constexpr std::string_view grid_atom_message =
    "ADDATOMTOGRID was called with an atom that does not exist.";
// The line written, after an empty line, before the GRDSIZ capacity
// report: " Necessary number of grid points (GRDSIZ):" and needed as I5.
std::string grdsiz_line(std::int64_t needed);

}  // namespace zan::model
