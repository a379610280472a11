#pragma once
// The saved interface document: what a cross-section was made of, so that it can be taken up
// again. Its data fork is a plain ".at" file of the user cell (QuorvalisX opens it as a
// structure); the builder's state goes into named resources, kept in the AppleDouble companion
// "._name" beside it (Finder information 'TEXT'/'Prsm', the resource fork in the classic layout):
//   'xTal' 128 (crystal A, or the shown crystal), 129 (crystal B)  "Xtal-Info"
//   'XtOr' 128 orientation relation  "Orientation Relationship"
//   'XtSt' 128 interface settings    "Xtal-Settings"
//   'XtVi' 128 single-crystal view   "Xtal-View"
//   'vAts' 128, 129, … the view atoms, 1000 a resource  "View Atoms"
// All numbers big-endian, every resource zero-filled first. The reader also takes the types
// 'xTOr', 'xTSt' and 'xTVi'.
//
// A document is decoded whole and checked before anything of the state changes: sizes that
// agree with the counts, counts within the capacities, finite numbers, space groups 1..230,
// known elements, operators that read. A refused document changes nothing.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "builder/StructureWriting.h"
#include "builder/TBuilderState.h"
#include "platform/ResourceMap.h"

namespace qrvs::builder {

struct TDocumentCrystal {
  std::string name;  // at most 31 bytes
  float a = 0, b = 0, c = 0, alpha = 90, beta = 90, gamma = 90;  // [Å], [degrees]
  std::int32_t spaceGroup = 1;
  std::int32_t numTypes = 0;
  std::vector<AtomRec> basis;
  std::vector<std::string> symopText;  // at most 23 characters each
};

struct TDocumentOrientation {
  bool axisAndAngle = false;
  std::array<std::int16_t, 3> PA1{}, PB1{}, VA1{}, VB1{}, rotAxis{}, interfacePlane{}, zone{};
  float rotAngle = 0;  // [degrees] (stored negated)
  bool interfaceOfA = true;   // the plane was entered for A
  bool zoneOfA = true;        // the zone was entered for A
  bool zoneIsReciprocal = false;
};

struct TDocumentView {
  std::array<std::int16_t, 3> zone{0, 0, 1};
  bool zoneIsReciprocal = false;
  float fieldOfViewX = 50, fieldOfViewY = 50;
  float repeatLength = 0;
};

struct TDocumentViewAtom {
  std::int16_t type = 0;
  std::int32_t atomicNumber = 0;
  float x = 0, y = 0, z = 0, thermal = 0.5f, occupancy = 1;
};

struct TInterfaceDocument {
  std::vector<TDocumentCrystal> crystals;  // A, and B for an interface
  std::optional<TDocumentOrientation> orientation;
  std::optional<TInterfaceSettings> settings;
  std::int32_t topIsA = 1;
  std::optional<TDocumentView> view;
  std::vector<TDocumentViewAtom> viewAtoms;
};

// The document of what is shown: the single-crystal cross-section or the interface
// cross-section. Nothing, after a message, in any other view, or when an operator text cannot be
// written in 23 characters.
std::optional<TInterfaceDocument> CaptureInterfaceDocument(const TBuilderState& state);

platform::ResourceMap EncodeInterfaceDocument(const TInterfaceDocument& document);
// The most resources a companion of a document within the capacity maxAtoms can hold; Open
// Interface refuses a fork that lists more before reading it.
std::size_t MaxInterfaceDocumentResources(std::int32_t maxAtoms);
// The most view atoms the document's resource fork can take beside its other resources.
std::size_t MaxViewAtomsInDocument(const TInterfaceDocument& document);
// Nothing, with *why set, when the resources cannot make a document within the capacity
// maxAtoms (basis atoms below it, view atoms at most twice it).
std::optional<TInterfaceDocument> DecodeInterfaceDocument(const platform::ResourceMap& resources,
                                                          std::int32_t maxAtoms, std::string* why);

// Puts the document into the state: crystals A (and B) without files, their bonds into the
// global bond list, the orientation relation, settings, view and view atoms. False, the state
// unchanged, after a message, when a crystal cannot be built.
bool ApplyInterfaceDocument(TBuilderState& state, const TInterfaceDocument& document);

// The two files of a document, written together: neither replaces its old file unless both are
// complete. False after a message naming the file.
bool WriteInterfaceDocumentFiles(const TBuilderState& state, const TInterfaceDocument& document,
                                 const std::filesystem::path& file);
// Save Interface: needs a user cell; asks for the name ("Save structure file as:", "untitled").
TWriteResult WriteFile(TBuilderState& state);
// Open Interface: reads the companion of the file; without one the ".at" opens as crystal A,
// said in the status line (and `plainStructure`, when given, set). False, the state unchanged,
// after a message when refused.
bool OpenPrismovalInterface(TBuilderState& state, const std::filesystem::path& file, bool* plainStructure = nullptr);

}  // namespace qrvs::builder
