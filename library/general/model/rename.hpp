// Renaming and retyping parts of the model at the user's request.  Each
// edit reports what it did on standard output; an edit that would give two
// records one name, or that names something missing, ends the run through
// `errmes`.  Names are written only through the registry's name writers.
//
// The name "*" selects every chain, chain type, residue or old type; in
// `changetyp` and `renameatm` the three selectors are `nxtatm` patterns,
// walked at level 1 (a caller's level-1 walk is over afterwards).
// Entries are named in reports by their chain type and residue ("A|12").
#pragma once

#include <string_view>

#include "library/general/model/registry.hpp"

namespace zan::model {

// Renames a chain type; ",,,," and "NULL" stand for the blank name and are
// overwritten with blanks for the caller.  Renaming the default away makes a
// fresh default for the default chain; renaming a chain type to blank makes
// it the default chain's type and leaves the former default, which must
// have an empty sequence, unreachable as ",,,,".
void renamechg(Name4& old, Name4& newname);

// The same for chains.  Renaming the default away makes a fresh default
// chain with the default chain type; renaming to blank needs the present
// default to hold no residues, and leaves it as ",,,," without chain type.
void renamechs(Name4& old, Name4& newname);

// Gives the chain (or every chain, "*") whose chain type is named oldtype
// (or any, "*") the chain type newtype, created when new.
void changechg(const Name4& chain, const Name4& oldtype, const Name4& newtype);

// Renames a residue type; silent when old does not exist.
void renamegrp(const Name4& old, const Name4& newname);

// Gives entries of the chain type (or of every chain type) the residue type
// newtype.  Every edited entry must be of oldtype unless that is "*".  Each
// chain type's entry is found in that chain type itself, never by its name,
// so a chain type left as ",,,," is edited in its own right.
void changegrp(const Name4& chaintype, const Name4& residue, const Name4& oldtype, const Name4& newtype);

// Renames an entry of the chain type (or of every chain type that has it)
// and the residue corresponding to it in every chain of that chain type
// (created where a chain lacks it).  Refused when the chain type already has
// an entry of the new name, or one of its chains a residue of it.
void renamersg(const Name4& chaintype, const Name4& residue, const Name4& newname);

// Renames an atom type; silent when old does not exist.
void renametyp(const Name4& old, const Name4& newname);

// Gives the matching atoms of type oldtype (any, "*") the type newtype.
void changetyp(std::string_view chainpat, std::string_view respat, std::string_view atompat,
               const Name4& oldtype, const Name4& newtype);

// Renames the matching atoms.  The lookup of the new name in each residue
// creates an undefined atom of that name when there is none (so a residue
// may then hold two atoms of the name); atoms created so are not visited.
// Refused when a defined atom of the new name is already there.
void renameatm(std::string_view chainpat, std::string_view respat, std::string_view atompat,
               const AtomName& newname);

}  // namespace zan::model
