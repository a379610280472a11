#pragma once
// The one simulation document: structure, specimen, microscope, simulation and their
// parameters, tied to its structure file. Reading and writing structure files belong to the
// simulation part; until it provides them a document cannot be made from a file, and
// construction reports failure through Success().

#include <filesystem>

class TDisplayWindow;

class TQuorvalisDataObject {
public:
  TQuorvalisDataObject(const std::filesystem::path& file, TDisplayWindow* window);
  ~TQuorvalisDataObject();
  TQuorvalisDataObject(const TQuorvalisDataObject&) = delete;
  TQuorvalisDataObject& operator=(const TQuorvalisDataObject&) = delete;

  bool Success() const { return mSuccess; }
  bool IsDirty() const { return mDirty; }
  void SetDirty(bool dirty) { mDirty = dirty; }

private:
  std::filesystem::path mFileSpec;
  TDisplayWindow* mWindow;
  bool mSuccess = false;
  bool mDirty = false;
};
