#pragma once
// Result codes of the CIF library, returned as int by its operations (1, or 0 and 1, for success
// where an operation says so), and the marks the checks store in a value's status.

namespace cif {

constexpr int kBadMode = 10001;           // a file mode other than r, w or a
constexpr int kPermissionDenied = 10002;  // the user may not read or write the file
constexpr int kCannotOpen = 10003;        // the file cannot be opened
constexpr int kBadDataType = 10004;       // a data type outside 1 to 3, or a text not of its type
constexpr int kNoValue = 10050;           // lookup results from here on mean "no value there"
constexpr int kRowOutOfRange = 10051;     // a row or sub-value position out of range
constexpr int kNoItem = 10052;            // an item index out of range or an unknown item name
constexpr int kNoCategory = 10053;        // a category index out of range or an unknown category
constexpr int kNoDataBlock = 10054;       // a data-block index out of range
constexpr int kBadSubscripts = 10057;     // subscripts that do not fit an item's structure
constexpr int kNoItemOrAlias = 10055;     // a block index out of range or an unknown item name or alias
constexpr int kNotInParent = 10007;       // a value that no parent item holds

}  // namespace cif
