#pragma once
// The CIF library's top object: the data blocks read from one or more files, in reading order,
// and one global block that holds the values of global_ sections. A block's index in the list is
// what every by-index operation takes; a block's dictionaryIndex names its dictionary block in
// the same list. The structure readers make one, read the dictionaries and the structure file
// into it, fetch values by block, category, item and row, and delete it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <vector>

#include "cif/CifArray.h"
#include "cif/CifCacheReader.h"
#include "cif/CifDataBlock.h"

class CifFileIo;

class CifFile {
public:
  CifFile() = default;
  CifFile(const CifFile& other) { Copy(other); }
  CifFile& operator=(const CifFile& other) { return Copy(other); }

  // Reads a CIF or dictionary file into new data blocks against the dictionary block of that
  // name (null: none; the file is then its own dictionary). 1 when the whole text was read,
  // 0 when reading stopped early or a text field was never closed (the diagnostics are in the
  // blocks), 10003 when the file cannot be opened (the path followed by " can not be opened"
  // has then been printed on standard output).
  int ReadFile(const char* path, const char* dictionaryBlockName, int validate);
  // The same for bytes in memory; name stands for the file name in diagnostics, and include_
  // paths are taken from includeFolder (none: includes are refused with a warning).
  int ReadBuffer(std::string_view bytes, const char* name, const char* dictionaryBlockName,
                 int validate, const std::filesystem::path& includeFolder = {});

  int GetIndex(const char* name) const;
  CifDataBlock* GetDictionaryDataBlock(int index);
  int GetItemDataType(int block, int category, int item);
  int GetItemDataType(int block, const CifString& categoryName, const CifString& itemName);
  CifString* GetItemDataTypeCode(int block, int category, int item);
  CifString* GetItemDataTypeCode(int block, const CifString& categoryName,
                                 const CifString& itemName);
  CifString* GetItemPrimitiveCode(int block, int category, int item);
  CifString* GetItemPrimitiveCode(int block, const CifString& categoryName,
                                  const CifString& itemName);

  // Values by index: 10054 bad block, 10053 bad category, 10052 bad item, 10051 bad row (out is
  // then unchanged); else out is set and the value's status returned (0 value, 1 "?",
  // 2 "."). A row that a short item of a ragged category does not reach reads as null.
  int GetItemValue(CifItemValue** value, int block, int category, int item, int row);
  int GetItemValue(CifString** text, int block, int category, int item, int row);

  // Accessors by index; counts are 0 and names null for an index outside.
  int CountDataBlocks() const { return static_cast<int>(dataBlocks.Length()); }
  const CifString* GetDataBlockName(int block) const;
  int CountCategories(int block) const;
  int CountItem(int block, int category) const;
  const CifString* GetCategoryName(int block, int category) const;
  const CifString* GetItemName(int block, int category, int item) const;
  const CifString* GetItemKeyword(int block, int category, int item) const;
  ReVarCifArray<CifItemValue>* GetColumnItemValues(int block, int category, int item);

  // Editing of the block list.
  CifDataBlock* AddDatablock(int dictionary, const char* name);
  int AddCategory(int block, const char* name);
  CifDataItem* AddDataItem(int block, int category, const char* name);
  int AddRow(int block, int category);
  int MergeDataBlock(const char* name, int first, int second);
  void DeleteDataBlock(int block);

  // Writes the global values and every block read from fileName (WriteFile), or the block of
  // that name (WriteDataBlock), to outputPath: mode w replaces the file, a appends to it. With a
  // target dictionary (and version) items are written under their aliases for it. 1 when
  // written; 10001 for another mode; 10054 for an unknown block; 10004 when a value cannot be
  // written in any CIF form (the reason is in the block's errors); 10003 when the file cannot
  // be written, or, appending, when a file is there that cannot be read whole or whose text does
  // not read as CIF to its end (the reason is then printed on standard output). Nothing is
  // written on failure and an old file stays as it was. Appended text starts on a line of its own.
  // comments: the dictionary's descriptions before each category; plainItems: uncertainty
  // columns written as items of their own rather than in parentheses after their numbers.
  int WriteFile(const char* fileName, const char* outputPath, char mode,
                const char* targetDictionary = nullptr, const char* targetVersion = nullptr,
                int comments = 0, int plainItems = 0);
  int WriteDataBlock(const char* outputPath, char mode, const char* blockName,
                     const char* targetDictionary = nullptr, const char* targetVersion = nullptr,
                     int comments = 0, int plainItems = 0);

  // The parsed-file cache. ReadFile tries it first and writes it after a complete read of a
  // file without include_ or global_ sections; useCache false turns both off for this object.
  // PermanentWrite caches the blocks read from fileName (they must be one run of blocks read
  // against one dictionary); PermanentRead appends the cached blocks of path read against the
  // dictionary block of that name (null: none; dictionaryFile, when given, must be that
  // block's file) and gives 1, or 0 when there is no usable cache (nothing is then appended).
  void PermanentWrite(const char* fileName);
  int PermanentRead(const char* path, const char* dictionaryFile, const char* dictionaryBlockName);
  bool useCache = true;
  // How many files this object took from the cache.
  int cacheReads = 0;

  void PrintDiagnostics() const;
  void Print() const;
  void PrintDetails() const;
  void PrintTable() const;
  CifFile& Copy(const CifFile& other);

  CifDataBlock globalBlock;
  ReVarCifArray<CifDataBlock> dataBlocks;

private:
  int Read(CifFileIo& io, int dictionary, int validate);
  CifDataItem* ItemAt(int block, int category, int item) const;
  CifDataItem* ItemByNames(int block, const CifString& categoryName,
                           const CifString& itemName) const;
  CifDataBlock* DictionaryOf(int block);
  bool CacheDictionaryIdentity(int dictionary, std::uint64_t& identity) const;
  bool WriteCache(unsigned first, unsigned last, const char* path, int dictionary, int validate,
                  const CifCacheSourceStamp& stamp);
  int ReadCache(const char* path, int dictionary, int validate, const CifCacheSourceStamp& stamp);
  static bool ParseCache(std::string_view bytes, int validate, const std::string& stampText,
                         std::uint64_t identity, std::vector<CifDataBlock>& blocks);

public:
  // Reads cache records (the part after the header) into blocks; false, with blocks empty, for
  // anything but a whole, well-formed set of records.
  static bool ParseCacheRecords(std::string_view records, std::vector<CifDataBlock>& blocks);
};

// The cache file of a source file read against a dictionary file (empty: none) and the folder
// that holds it: the user's cache folder, named by a hash of both files' real paths. Nothing is
// done when either output is null.
void GetPermanentFileName(const CifString& source, const CifString& dictionary, CifString* cacheFile,
                          CifString* cacheFolder);
