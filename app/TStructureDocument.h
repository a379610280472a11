#pragma once
// What the application knows of the one open structure document: whether it opened, whether it
// has unsaved changes, its file, its crystal, and saving. The document itself (structure,
// specimen, microscope, simulation) belongs to the simulation part, which makes it through the
// document services the program installs at start-up.

#include <filesystem>

class TCrystal;

// The kind the next structure document will have: 1 layered (".lay"), 0 plain (".at").
extern int LAYERED;

class TStructureDocument {
public:
  virtual ~TStructureDocument() = default;

  // Construction succeeded; a document that did not open is dropped at once.
  virtual bool IsOpen() const = 0;
  virtual bool IsDirty() const = 0;
  virtual void SetDirty(bool dirty) = 0;
  virtual const std::filesystem::path& FileSpec() const = 0;
  // The document's crystal; null while it holds none.
  virtual TCrystal* Crystal() const { return nullptr; }

  // The tied file cannot be rewritten as it is (it was read from another format, or this version
  // cannot write its kind): Save would not write it, and the caller asks for a name instead.
  virtual bool NeedsName() const { return false; }
  // Writes the document over its file: a temporary file beside it replaces the old one only when
  // complete. False after saying why; the old file and the unsaved mark then stay.
  virtual bool Save() = 0;
  // Writes the document to `file` in the same way and ties it to that file.
  virtual bool SaveAs(const std::filesystem::path& file) = 0;
};
