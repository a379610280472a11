#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"

std::vector<std::string> Lines(const ReVarCifArray<CifString>& list);
// The texts of one column.
std::vector<std::string> Column(const CifCategory& category, const char* keyword);
// A category with the given columns, each value a character value (? and . as null and n.a.).
CifCategory MakeCategory(const char* name,
                         const std::vector<std::pair<const char*, std::vector<const char*>>>& columns);

// The bytes that write puts into a stream (cache records).
std::string RecordOf(const std::function<void(FILE*)>& write);
