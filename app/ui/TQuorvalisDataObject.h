#pragma once
// The one simulation document: structure, specimen, microscope, simulation and their
// parameters, tied to its structure file. Reading and writing structure files belong to the
// simulation part; until it provides them a document cannot be made from a file, and
// construction reports failure through Success().

#include <filesystem>

class TCrystal;
class TDisplayWindow;

// The kind the next structure document will have: 1 layered (".lay"), 0 plain (".at").
extern int LAYERED;

class TQuorvalisDataObject {
public:
  TQuorvalisDataObject(const std::filesystem::path& file, TDisplayWindow* window);
  virtual ~TQuorvalisDataObject();
  TQuorvalisDataObject(const TQuorvalisDataObject&) = delete;
  TQuorvalisDataObject& operator=(const TQuorvalisDataObject&) = delete;

  bool Success() const { return mSuccess; }
  bool IsDirty() const { return mDirty; }
  void SetDirty(bool dirty) { mDirty = dirty; }
  const std::filesystem::path& FileSpec() const { return mFileSpec; }
  // The document's crystal; null while the document holds none.
  virtual TCrystal* Crystal() const { return nullptr; }

  // Writes the document to its file; false after saying why when it could not.
  virtual bool Save();
  // Asks for a new file and writes the document there; false when cancelled or failed.
  virtual bool SaveAs();

protected:
  std::filesystem::path mFileSpec;
  TDisplayWindow* mWindow;
  bool mSuccess = false;
  bool mDirty = false;
};
