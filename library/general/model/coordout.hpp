// The model's text files of fixed-column records: coordinates, function
// values, gradients and curvatures, and the transformation records of
// symmetry codes.  Records go out in model order: chains by number,
// residues in chain-list order, atoms in residue-list order.
//
// Every check, the coordinate conversion and every option query come
// before the file is opened, so a refused call leaves an existing file as
// it was.  The file is written through zan::Output, which changes it only
// at the commit, once the whole text was written without error: a write
// that fails, or a run that ends before the commit, leaves the old file
// byte for byte (a symbolic link stays a link; a hard-linked or
// bind-mounted file is copied into at the commit, and a kill or a power
// loss during that copy, or a copy-on-write file system, can leave it part
// old and part new).  A failure ends the run with
//   "The file NAME could not be written: REASON"
// (or "... could not be opened for writing: REASON"), REASON being the
// system's text for the failure.
//
// Values that are no numbers are written in the formatter's one form
// ("NaN", "Infinity", "-Infinity", asterisks where too narrow); values too
// wide for their field are asterisks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/base/fixed_text.hpp"
#include "library/base/output.hpp"
#include "library/general/model/registry.hpp"

namespace zan::model {

using RecordType = FixedText<8>;

// The coordinate file: every atom with bits 30 and 26 set, after converting
// the whole model to the record type's system ("ATOMC" C, "ATOM" fractional,
// "ATOMB" B, "ATOMG" G), where the model stays.  Then the summary line on
// standard output, and, when some x, y, z, B or occupancy written was not
// finite, the warning
//   "N values written to FILE are not finite; the first belongs to atom LABEL."
// Another record type: internal error "PUNCH called with " + its 8 characters.
void punch(std::string_view file, const RecordType& rectype);

// The one-record function-value file.  Internal errors: module ",,,,"
// "No module name given to OutVal!"; value -9999.0 "No function value given
// to OutVal!".
void outval(std::string_view file, const Name4& module, float value);

// The gradient file: the function value unless it is -9999.0, then a GRADC
// (n = 3) or DRVC (n = 5) record for each atom with bit 29 set.  Internal
// errors: "NUMPARA neither 3 or 5 in OUTGRD!", "No module name given to
// OutGrd!".
void outgrd(std::string_view file, const Name4& module, float value, std::int32_t n);

// The curvature file: the function value unless -9999.0, then for each atom
// a DRVC record (bit 29), a CRVC record of curvatures 1-5 (bit 28) and,
// unless the option "DIAGONAL" is set, a CRVAC record of curvatures 6-10
// (bit 27); the option is asked for only when some atom has bit 27.
// Internal errors: "NUMPARA not equal to 5 in OUTCRV!", "No module name
// given to OutCrv!".
void outcrv(std::string_view file, const Name4& module, float value, std::int32_t n);

// Seven lines per symmetry code codes[0..n-1] on o: the code's operator
// converted from "C" to the system letter (either case; the stored code is
// unchanged), its name, B shift and occupancy shift.  Internal errors,
// before the first line: a letter other than C, blank, B, G: " This program
// has attempted to convert a matrix to a coordinate system unrecognized by
// PUNSYC (X)."; a code outside the table: "Record number N out of range.";
// a code inside it that was only named (getsyc), never made: "A symmetry
// code record has been named but holds no operator.".  A freed record keeps
// its operator and is written.
void punsyc(Output& o, const std::int32_t* codes, std::int32_t n, char system);

// The report texts, built in one place each.
std::string open_failure_message(std::string_view file, int error_number);
std::string write_failure_message(std::string_view file, int error_number);
std::string nonfinite_message(std::int64_t count, std::string_view file, std::int32_t atm);

}  // namespace zan::model
