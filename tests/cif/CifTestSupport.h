#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cif/CifCategory.h"
#include "cif/CifDataBlock.h"
#include "cif/CifFile.h"

#include <gtest/gtest.h>

std::vector<std::string> Lines(const ReVarCifArray<CifString>& list);
// The texts of one column.
std::vector<std::string> Column(const CifCategory& category, const char* keyword);
// A category with the given columns, each value a character value (? and . as null and n.a.).
CifCategory MakeCategory(const char* name,
                         const std::vector<std::pair<const char*, std::vector<const char*>>>& columns);

// The bytes that write puts into a stream (cache records).
std::string RecordOf(const std::function<void(FILE*)>& write);

// Reads a structure file as the structure readers do: the bundled ddl_core, cif_mm.dic against
// it, and the file against that, each validated, into file (which should be empty). True when
// all three were read; otherwise the failure names the file that was not.
::testing::AssertionResult ReadWithBundledDictionaries(const std::filesystem::path& path, CifFile& file);
