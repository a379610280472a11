// Fuzz entry of the checks against a dictionary: any bytes, read as a CIF file from memory
// against a small dictionary with constructs, enumerations, ranges, links (a cycle among them),
// an alias, defaults and keys, with every check on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cif/CifFile.h"

namespace {

constexpr std::string_view kFuzzDictionary = R"(data_check.dic
_dictionary.title check.dic
_dictionary.version 1.0
loop_
_item_type_list.code
_item_type_list.primitive_code
_item_type_list.construct
digits numb '[0-9]+'
code char '[A-Za-z0-9_.+-]+'
ucode uchar '[A-Za-z0-9_.+-]+'
none char ?
int numb '[+-]?[0-9]+'
float numb '-?(([0-9]+)[.]?|([0-9]*[.][0-9]+))([(][0-9]+[)])?([eE][+-]?[0-9]+)?'
bad char '(['
loop_
_item.name
_item.category_id
_item.mandatory_code
'_thing.id' thing yes
'_thing.kind' thing no
'_thing.size' thing no
'_thing.count' thing no
'_thing.label' thing no
'_thing.note' thing no
'_thing.odd' thing no
'_part.id' part yes
'_part.thing_id' part yes
'_part.kind' part no
'_piece.part_kind' piece no
'_loop.p' loop no
'_loop.q' loop no
loop_
_item_type.name
_item_type.code
'_thing.id' digits
'_thing.kind' ucode
'_thing.size' float
'_thing.count' int
'_thing.label' code
'_thing.note' none
'_thing.odd' bad
'_part.id' code
'_part.kind' code
'_loop.p' code
loop_
_item_linked.parent_name
_item_linked.child_name
'_thing.id' '_part.thing_id'
'_thing.kind' '_part.kind'
'_part.kind' '_piece.part_kind'
'_loop.p' '_loop.q'
'_loop.q' '_loop.p'
loop_
_item_enumeration.name
_item_enumeration.value
'_thing.kind' A
'_thing.kind' 'B '
loop_
_item_range.name
_item_range.minimum
_item_range.maximum
'_thing.size' 0 10
'_thing.size' 5 5
'_thing.count' 0 .
loop_
_item_default.name
_item_default.value
'_thing.label' unnamed
'_thing.count' 3
loop_
_item_aliases.name
_item_aliases.alias_name
_item_aliases.dictionary
_item_aliases.version
'_thing.size' '_thing_size' core.dic 2.0
loop_
_category_key.id
_category_key.name
thing '_thing.id'
part '_part.id'
)";

const CifFile& FuzzDictionary() {
  static const CifFile dictionary = [] {
    CifFile file;
    file.ReadBuffer(kFuzzDictionary, "check.dic", nullptr, 1);
    return file;
  }();
  return dictionary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CifFile file = FuzzDictionary();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  file.ReadBuffer(text, "fuzz.cif", "check.dic", 1);
  // The same text as a dictionary of its own, read against itself.
  CifFile own;
  own.ReadBuffer(text, "own.cif", nullptr, 1);
  return 0;
}
