#pragma once
// How the application makes its structure document. The document and its windows sit above the
// application library, so the program installs the makers at start-up; until then no structure
// opens.

#include <filesystem>
#include <functional>
#include <memory>

#include "app/TStructureDocument.h"

struct TDocumentHooks {
  // Opens the file as the document (LAYERED already set); null, or a document that did not open,
  // after the reader's message.
  std::function<std::unique_ptr<TStructureDocument>(const std::filesystem::path&)> open;
  // A new structure for the file the user named; null when the user cancelled or it failed.
  std::function<std::unique_ptr<TStructureDocument>(const std::filesystem::path&)> create;
};

// Installs the makers and returns the previous ones.
TDocumentHooks InstallDocumentHooks(TDocumentHooks hooks);
const TDocumentHooks& DocumentHooks();

// Opens a file named to the program that is no structure file as an image, as File ▸ Open Image…
// opens the file chosen. The image files sit above the application library and install it.
using ImageFileOpener = std::function<void(const std::filesystem::path&)>;
ImageFileOpener InstallImageFileOpener(ImageFileOpener open);
const ImageFileOpener& InstalledImageFileOpener();
