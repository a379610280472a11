#pragma once
// Reads CIF text: splits it into tokens (item names, values, reserved words), records syntax
// errors in the data block being read, maps alias names to the dictionary's item names, and
// reads the name/value pairs of one category or one loop_ into a category. Tokens are views of
// the file's text; after every value reader returns, the current token is the first one that
// did not belong to what it read.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cif/CifArray.h"
#include "cif/CifString.h"
#include "cif/FileIo.h"

class CifCategory;
class CifDataBlock;

class CifFileIo : public FileIo {
public:
  enum : int {
    TokenEnd = -1,
    TokenValue = 1,
    TokenItemName = 101,
    TokenGlobal = 102,
    TokenDataBlock = 103,
    TokenSaveEnd = 105,
    TokenSaveCategory = 106,
    TokenSaveItem = 107,
    TokenInclude = 108,
    TokenLoop = 110,
  };
  // Files included deeper than this are refused.
  static constexpr int kMaxIncludeDepth = 8;

  CifFileIo() = default;

  int GetNextCifToken(CifDataBlock* block, CifDataBlock* dictionary);
  void GetCifNonLoopedValue(CifDataBlock* dictionary, CifDataBlock* block, CifCategory* category);
  void GetCifLoopedValue(CifDataBlock* dictionary, CifDataBlock* block, CifCategory* category);
  void SetSyntaxError(CifDataBlock* block, std::string_view message);
  int CheckRepeatedCategoryInFile(std::string_view itemName, CifDataBlock* block);
  int CompareToken(const char* text) const;

  int TokenCode() const { return tokenCode; }
  std::string_view TokenText() const { return mToken; }
  bool InSaveFrame() const { return inSaveFrame != 0; }
  long SaveFrameOffset() const { return saveFrameOffset; }
  // Where the current token begins in the text.
  long TokenStart() const { return mTokenStart; }
  // True once something was read that spoils the whole file (a text field never closed).
  bool Failed() const { return mFailed; }
  void MarkFailed() { mFailed = true; }
  // Records the diagnostics of the text itself up to the current line (all of them at the end).
  void FlushTextDiagnostics(CifDataBlock* block);

  // Includes: the folder relative include paths are taken from (none: includes are refused),
  // and the files being read, outermost first, to refuse cycles.
  std::filesystem::path includeFolder;
  std::vector<std::filesystem::path> includeChain;
  // How many include_ files were read into this text.
  int includedFiles = 0;

private:
  void ReadQuoted(CifDataBlock* block);
  void ReadTextField(CifDataBlock* block);
  void ClassifyBare(CifDataBlock* block);
  void GiveBack() { mGivenBack = true; }
  void AppendNullValues(CifCategory* category, const std::vector<int>& slots, size_t from);

  char inSaveFrame = 0;
  long saveFrameOffset = 0;
  int tokenCode = 0;
  int valueStatus = 0;
  std::string_view mToken;
  std::string mScratch;  // the token when it is not a plain view of the text
  CifString nameAsRead{1, 1};
  // The categories met so far in this block or save frame, lower-cased.
  std::unordered_set<std::string> categoriesInFile;
  long mTokenStart = 0;
  bool mGivenBack = false;
  bool mFailed = false;
  size_t mNextDiagnostic = 0;
};
