/*
 * Saves the cross-section on screen as a document and opens it again. Capturing copies the builder
 * state into a TInterfaceDocument, encoding turns that into typed resources, and the writer puts
 * their fork into a companion file beside the plain structure text; opening runs the same path
 * backwards. The document value stands between bytes and state, so decoding can refuse damaged
 * data without touching the builder. Encoders and decoders share fixed byte offsets and
 * high-byte-first numbers, so a layout change has to be made on both sides.
 */
#include "builder/InterfaceDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "builder/Bonds.h"
#include "builder/CellGeometry.h"
#include "builder/CellTool.h"
#include "builder/OrientationRelation.h"
#include "builder/SpaceGroupCoding.h"
#include "builder/StructureReading.h"
#include "builder/SymmetryExpansion.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "platform/AppleDouble.h"
#include "platform/FileReplace.h"
#include "platform/WholeFile.h"

namespace qrvs::builder {

namespace {

using platform::FourChar;

// A crystal record is its header (name 32, six cell floats 24, four whole numbers 16 bytes), then
// its atoms, then its operators. Two atoms and four operators take 72 + 2 * 28 + 4 * 24 = 224
// bytes.
constexpr std::size_t kNameBytes = 32, kSymopBytes = 24, kHeaderBytes = 72, kAtomBytes = 28;
constexpr std::size_t kOrientationBytes = 56, kSettingsBytes = 60, kViewBytes = 20;
constexpr std::size_t kViewAtomBytes = 32, kViewAtomsPerResource = 1000;
constexpr std::size_t kMaxDocumentSymopLength = kSymopBytes - 1;
constexpr std::int16_t kFirstId = 128;
// Beside its view atoms a document holds two crystals, a view, an orientation relation and
// settings; the rest of the room is for resources other programs may have added.
constexpr std::size_t kOtherResourceRoom = 16;
// A companion holds at most 16 MiB of resource data with its map and headers.
constexpr std::uint64_t kMaxCompanionBytes = std::uint64_t{32} << 20;

// A buffer of fixed size, zeroed at the start and filled by byte offset, high byte first. The size
// given must cover each field written; bytes no call writes stay zero and serve as padding and as
// the end of texts.
class TDocumentWriter {
public:
  explicit TDocumentWriter(std::size_t size) : mBytes(size, 0) {}
  void U16(std::size_t at, std::uint32_t v) {
    mBytes[at] = static_cast<std::uint8_t>(v >> 8), mBytes[at + 1] = static_cast<std::uint8_t>(v);
  }
  void I32(std::size_t at, std::int32_t v) {
    U16(at, static_cast<std::uint32_t>(v) >> 16), U16(at + 2, static_cast<std::uint32_t>(v) & 0xFFFF);
  }
  void F32(std::size_t at, float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    I32(at, static_cast<std::int32_t>(u));
  }
  void Triple(std::size_t at, const std::array<std::int16_t, 3>& v) {
    for (std::size_t k = 0; k < 3; ++k) U16(at + 2 * k, static_cast<std::uint16_t>(v[k]));
  }
  // At most room - 1 bytes are copied, so a zero of the buffer ends the text: "Na" in a room of 4
  // gives N, a, 0, 0.
  void Text(std::size_t at, const std::string& text, std::size_t room) {
    std::memcpy(mBytes.data() + at, text.data(), std::min(text.size(), room - 1));
  }
  std::vector<std::uint8_t> mBytes;
};

// The counterpart of TDocumentWriter. It refers to the bytes without copying them, so they must
// outlive it, and callers compare a record's length with its layout before reading, because the
// offsets are used as given.
class TDocumentReader {
public:
  explicit TDocumentReader(const std::vector<std::uint8_t>& b) : mB(b) {}
  std::uint32_t U16(std::size_t at) const { return (std::uint32_t(mB[at]) << 8) | mB[at + 1]; }
  std::int16_t I16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>((U16(at) << 16) | U16(at + 2)); }
  float F32(std::size_t at) const {
    const std::uint32_t u = static_cast<std::uint32_t>(I32(at));
    float v;
    std::memcpy(&v, &u, 4);
    return v;
  }
  std::array<std::int16_t, 3> Triple(std::size_t at) const { return {I16(at), I16(at + 2), I16(at + 4)}; }
  // Ends at the first zero or at the room's end, so a field without a closing zero is read no
  // further than itself.
  std::string Text(std::size_t at, std::size_t room) const {
    const char* p = reinterpret_cast<const char*>(mB.data() + at);
    return std::string(p, strnlen(p, room));
  }
  const std::vector<std::uint8_t>& mB;
};

// The range is clamped before the cast, which is undefined for a float outside the 16-bit range:
// 1.9 gives 1, -1.9 gives -1, 40000 gives 32767.
std::int16_t Truncated(float v) {
  return static_cast<std::int16_t>(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}
std::array<std::int16_t, 3> Triple(const TVector& v) { return {Truncated(v.x), Truncated(v.y), Truncated(v.z)}; }
TVector Vector(const std::array<std::int16_t, 3>& t) { return TVector(t[0], t[1], t[2], 0); }

// The name cut to 31 bytes, not within a character of several bytes.
std::string DocumentName(const std::string& name) {
  if (name.size() < kNameBytes) return name;
  // With a two-byte character at bytes 30 and 31 the cut at 31 falls on its second byte, so the
  // loop steps back and 30 bytes remain.
  std::size_t end = kNameBytes - 1;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The operator in at most 23 characters: as it is, else in its shortest form.
std::optional<std::string> DocumentSymop(const std::string& text) {
  if (text.size() <= kMaxDocumentSymopLength) return text;
  GENERATOR op;
  std::string shorter;
  // The rewritten text is taken only when decoding, encoding and the length test all succeed;
  // otherwise the caller gets nothing rather than a cut operator, which could mean another
  // symmetry.
  if (DecodeSymopText(text, op) && EncodeSymopText(shorter, op) && shorter.size() <= kMaxDocumentSymopLength)
    return shorter;
  return std::nullopt;
}

// Copies what is needed to rebuild a crystal: cell, space group, basis and operators, not the
// expanded atoms, which BuildCrystal generates anew. One operator that does not fit refuses the
// whole crystal.
std::optional<TDocumentCrystal> CaptureCrystal(const TBuilderState& state, TCrystalId id) {
  const TCrystalSlot& slot = state.Slot(id);
  const Xtal& x = slot.xtal;
  TDocumentCrystal c;
  c.name = DocumentName(slot.name);
  c.a = x.a, c.b = x.b, c.c = x.c;
  // Degrees to 1e-4, as files give them: the radians in memory do not turn back exactly.
  auto degrees = [](float radians) {
    // 119.99999 becomes round(1199999.9) / 1e4 = 120.
    return static_cast<float>(std::round(static_cast<double>(RadToDegree(radians)) * 1e4) / 1e4);
  };
  c.alpha = degrees(x.alpha), c.beta = degrees(x.beta), c.gamma = degrees(x.gamma);
  c.spaceGroup = x.spaceGroup;
  c.numTypes = x.numTypes;
  c.basis = x.basis;
  for (const std::string& text : x.symopText) {
    const auto stored = DocumentSymop(text);
    if (!stored) {
      state.PutMessage("The operator " + text + " of crystal " + slot.name +
                       " cannot be written in 23 characters: the document is not saved");
      return std::nullopt;
    }
    c.symopText.push_back(*stored);
  }
  return c;
}

std::vector<std::uint8_t> EncodeCrystal(const TDocumentCrystal& c) {
  TDocumentWriter w(kHeaderBytes + kAtomBytes * c.basis.size() + kSymopBytes * c.symopText.size());
  // Cut here because Text alone would cut at a byte, possibly inside a character, when the
  // document did not come from CaptureCrystal.
  w.Text(0, DocumentName(c.name), kNameBytes);
  const float cell[6] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
  for (std::size_t k = 0; k < 6; ++k) w.F32(32 + 4 * k, cell[k]);
  w.I32(56, c.spaceGroup);
  w.I32(60, static_cast<std::int32_t>(c.symopText.size()));
  w.I32(64, static_cast<std::int32_t>(c.basis.size()));
  w.I32(68, c.numTypes);
  for (std::size_t i = 0; i < c.basis.size(); ++i) {
    const AtomRec& a = c.basis[i];
    const std::size_t at = kHeaderBytes + kAtomBytes * i;
    w.I32(at, a.type);
    // The atom's own symbol goes first, else the one of its atomic number. The number itself is
    // not stored; the decoder finds it from the symbol.
    const char* symbol = a.symbol ? a.symbol : ElementSymbol(a.atomicNumber);
    if (symbol) w.Text(at + 4, symbol, 4);
    const float v[5] = {a.x, a.y, a.z, a.thermal, a.occupancy};
    for (std::size_t k = 0; k < 5; ++k) w.F32(at + 8 + 4 * k, v[k]);
  }
  for (std::size_t k = 0; k < c.symopText.size(); ++k)
    w.Text(kHeaderBytes + kAtomBytes * c.basis.size() + kSymopBytes * k, c.symopText[k], kSymopBytes);
  return w.mBytes;
}

// Each test relies on the ones before: header length, counts, exact total length, then values. A
// refusal fills *why, which must not be null, and returns nothing.
std::optional<TDocumentCrystal> DecodeCrystal(const std::vector<std::uint8_t>& bytes, std::int32_t maxAtoms,
                                              std::string* why) {
  auto refuse = [why](const std::string& text) -> std::optional<TDocumentCrystal> {
    *why = text;
    return std::nullopt;
  };
  if (bytes.size() < kHeaderBytes) return refuse("a crystal resource is shorter than its header");
  const TDocumentReader r(bytes);
  TDocumentCrystal c;
  c.name = r.Text(0, kNameBytes - 1);
  float cell[6];
  for (std::size_t k = 0; k < 6; ++k) cell[k] = r.F32(32 + 4 * k);
  c.a = cell[0], c.b = cell[1], c.c = cell[2], c.alpha = cell[3], c.beta = cell[4], c.gamma = cell[5];
  c.spaceGroup = r.I32(56);
  const std::int32_t numSymops = r.I32(60), numBasis = r.I32(64);
  c.numTypes = r.I32(68);
  // Both counts are bounded before they enter the length formula, where a negative one would turn
  // into a huge unsigned number.
  if (numSymops < 1 || numSymops > kMaxSymops) return refuse("a crystal has " + std::to_string(numSymops) + " operators");
  if (numBasis < 1 || numBasis >= maxAtoms)
    return refuse("a crystal has " + std::to_string(numBasis) + " basis atoms, where 1 to " +
                  std::to_string(maxAtoms - 1) + " fit");
  // Equality, not just enough bytes; it also keeps the atom and operator offsets read below inside
  // the resource.
  if (bytes.size() != kHeaderBytes + kAtomBytes * std::size_t(numBasis) + kSymopBytes * std::size_t(numSymops))
    return refuse("a crystal resource's length does not match its counts");
  if (c.spaceGroup < 1 || c.spaceGroup > 230) return refuse("a crystal names space group " + std::to_string(c.spaceGroup));
  // BuildCrystal narrows this number to 16 bits, so larger ones are refused here.
  if (c.numTypes < 0 || c.numTypes > 32767) return refuse("a crystal has " + std::to_string(c.numTypes) + " types");
  for (float v : cell)
    if (!std::isfinite(v)) return refuse("a crystal's cell is not finite");
  for (std::int32_t i = 0; i < numBasis; ++i) {
    const std::size_t at = kHeaderBytes + kAtomBytes * std::size_t(i);
    AtomRec a;
    const std::int32_t type = r.I32(at);
    if (type < -32768 || type > 32767) return refuse("an atom has type " + std::to_string(type));
    a.type = static_cast<std::int16_t>(type);
    const std::string symbol = r.Text(at + 4, 4);
    a.atomicNumber = atomno(symbol.c_str());
    if (a.atomicNumber < 1 || a.atomicNumber > kNumBondElements)
      return refuse("atom " + std::to_string(i + 1) + "'s symbol '" + symbol + "' names no element");
    // Points to the element table's symbol, since the local string ends with this pass of the
    // loop.
    a.symbol = ElementSymbol(a.atomicNumber);
    float v[5];
    for (std::size_t k = 0; k < 5; ++k) {
      v[k] = r.F32(at + 8 + 4 * k);
      if (!std::isfinite(v[k])) return refuse("atom " + std::to_string(i + 1) + " holds a value that is not finite");
    }
    a.x = v[0], a.y = v[1], a.z = v[2], a.thermal = v[3], a.occupancy = v[4];
    c.basis.push_back(a);
  }
  for (std::int32_t k = 0; k < numSymops; ++k)
    c.symopText.push_back(
        r.Text(kHeaderBytes + kAtomBytes * std::size_t(numBasis) + kSymopBytes * std::size_t(k), kSymopBytes - 1));
  return c;
}

std::vector<std::uint8_t> EncodeOrientation(const TDocumentOrientation& o) {
  TDocumentWriter w(kOrientationBytes);
  w.U16(0, o.axisAndAngle ? 1 : 0);
  w.Triple(2, o.PA1), w.Triple(8, o.PB1), w.Triple(14, o.VA1), w.Triple(20, o.VB1), w.Triple(26, o.rotAxis);
  // The file holds the angle with the opposite sign: 30 in memory is stored as -30.
  // DecodeInterfaceDocument negates it back, so the two must change together.
  w.F32(32, -o.rotAngle);
  w.Triple(36, o.interfacePlane);
  w.U16(42, o.interfaceOfA ? 1 : 0);
  w.Triple(44, o.zone);
  w.U16(50, o.zoneOfA ? 1 : 0);
  // Stored inverted, 0 for a reciprocal zone, unlike the two flags that name crystal A.
  w.U16(52, o.zoneIsReciprocal ? 0 : 1);
  return w.mBytes;
}

// A 16-bit word comes first, so the 14 floats start at byte 2 and the last ends at 58; two zero
// bytes fill the record. The order of the list is the format: the decoder takes v[0] to v[13]
// apart by position.
std::vector<std::uint8_t> EncodeSettings(const TInterfaceSettings& s, std::int32_t topIsA) {
  TDocumentWriter w(kSettingsBytes);
  w.U16(0, static_cast<std::uint32_t>(topIsA) & 0xFFFF);
  const float v[14] = {s.lowerBoundTop, s.upperBoundBottom, s.translationA.x, s.translationA.y, s.translationA.z,
                       s.translationB.x, s.translationB.y, s.translationB.z, s.rotationA, s.rotationB,
                       s.rotationInterfaceX, s.width, s.height, s.repeatLength};
  for (std::size_t k = 0; k < 14; ++k) w.F32(2 + 4 * k, v[k]);
  return w.mBytes;
}

std::vector<std::uint8_t> EncodeView(const TDocumentView& v) {
  TDocumentWriter w(kViewBytes);
  w.Triple(0, v.zone);
  w.U16(6, v.zoneIsReciprocal ? 0 : 1);
  w.F32(8, v.fieldOfViewX), w.F32(12, v.fieldOfViewY), w.F32(16, v.repeatLength);
  return w.mBytes;
}

// Two spellings of a resource type are accepted; the one this code writes wins when both are
// there. Only the first id, 128, is looked at.
const platform::TResourceEntry* FindEither(const platform::ResourceMap& m, const char* written, const char* other) {
  const platform::TResourceEntry* e = m.Find(FourChar(written), kFirstId);
  return e ? e : m.Find(FourChar(other), kFirstId);
}

bool Finite(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// A crystal of the document made whole: expanded, radians, cell matrix, lattice, bonds, types.
std::optional<Xtal> BuildCrystal(const TBuilderState& state, const TDocumentCrystal& c) {
  Xtal x;
  x.a = c.a, x.b = c.b, x.c = c.c;
  x.spaceGroup = static_cast<std::int16_t>(c.spaceGroup);
  x.numTypes = static_cast<std::int16_t>(c.numTypes);
  x.basis = c.basis;
  x.symopText = c.symopText;
  if (!ApplySymops(state, x)) return std::nullopt;
  // The document holds degrees, the crystal radians; they must be set before SetTMatrix makes the
  // cell matrix from the crystal.
  x.alpha = DegreeToRad(c.alpha), x.beta = DegreeToRad(c.beta), x.gamma = DegreeToRad(c.gamma);
  TMatrix T;
  if (!SetTMatrix(T, x)) {
    state.PutMessage("The cell of crystal " + c.name + " has no volume");
    return std::nullopt;
  }
  x.transform = T;
  x.recipLattice = std::make_unique<TBuilderRecipLattice>(state.matrixPrecipitate);
  CreateBonds(x);
  RebuildTypeList(&x);
  // The document's count is kept when it is the larger: with 3 types after the rebuild and 5
  // stored, the crystal has 5.
  x.numTypes = std::max<std::int16_t>(x.numTypes, static_cast<std::int16_t>(c.numTypes));
  x.defined = 1;
  return x;
}

float ZoneLength(const TVector& zone, const Xtal& crystal) { return LengthOfRealVector(zone, crystal); }

}  // namespace

// Takes a snapshot of either one crystal with its view or two crystals with orientation and
// settings, plus the atoms on screen. Other views, the coincidence view among them, are refused
// with a message; the state's crystals and view are only read.
std::optional<TInterfaceDocument> CaptureInterfaceDocument(const TBuilderState& state) {
  TInterfaceDocument d;
  const TViewState& v = state.view;
  const bool crystalSection = v.ShowsCrystal(TXtalViewKind::kSection);
  const bool interfaceSection = v.ShowsInterface(TXtalViewKind::kSection) && !v.coincidence;
  if (!crystalSection && !interfaceSection) {
    state.PutMessage("Only a crystal or interface cross-section can be saved as an interface document");
    return std::nullopt;
  }
  if (crystalSection) {
    auto c = CaptureCrystal(state, state.current);
    if (!c) return std::nullopt;
    d.crystals.push_back(std::move(*c));
    TDocumentView view;
    view.zone = {v.viewZoneAxis[0], v.viewZoneAxis[1], v.viewZoneAxis[2]};
    view.zoneIsReciprocal = state.Slot(state.current).xtal.reciprocalZone;
    view.fieldOfViewX = v.fieldOfViewX, view.fieldOfViewY = v.fieldOfViewY;
    view.repeatLength = state.interfaceSettings.repeatLength;
    d.view = view;
  } else {
    for (TCrystalId id : {TCrystalId::A, TCrystalId::B}) {
      auto c = CaptureCrystal(state, id);
      if (!c) return std::nullopt;
      d.crystals.push_back(std::move(*c));
    }
    const TOrientation& o = state.orientation;
    TDocumentOrientation stored;
    stored.axisAndAngle = o.orRelation == TRelationKind::kAxisAndAngle;
    stored.PA1 = Triple(o.PA1), stored.PB1 = Triple(o.PB1), stored.VA1 = Triple(o.VA1), stored.VB1 = Triple(o.VB1);
    // The axis, plane and zone are taken from the orig fields, the ones ApplyInterfaceDocument
    // fills before its Reset calls. Triple truncates each component, so an index of 1.5 would come
    // back as 1.
    stored.rotAxis = Triple(o.origRotAxis);
    stored.rotAngle = o.rotAngle;
    stored.interfacePlane = Triple(o.origIF);
    stored.interfaceOfA = o.wIF == TCrystalId::A;
    stored.zone = Triple(o.origZone);
    stored.zoneOfA = o.wZone == TCrystalId::A;
    stored.zoneIsReciprocal = o.interfaceZoneIsReciprocal;
    d.orientation = stored;
    d.settings = state.interfaceSettings;
    // The crystals' present shifts replace the translations copied with the settings, because
    // opening sets the shifts from these values.
    d.settings->translationA = state.Slot(TCrystalId::A).xtal.shift;
    d.settings->translationB = state.Slot(TCrystalId::B).xtal.shift;
    d.topIsA = v.topIsA ? 1 : 0;
  }
  // Unlike the crystals, these are atoms already placed in the view, so opening can put them back
  // without making the section again.
  for (const ScreenAtomRec& s : state.screenAtoms)
    d.viewAtoms.push_back({s.type, s.atomicNumber, s.rx, s.ry, s.rz, s.thermal, s.occupancy});
  return d;
}

// Crystals get the ids 128 and 129, which is how the decoder tells the first from the second; an
// absent view, orientation or settings gets no resource.
platform::ResourceMap EncodeInterfaceDocument(const TInterfaceDocument& d) {
  platform::ResourceMap m;
  for (std::size_t k = 0; k < d.crystals.size(); ++k)
    m.Add({FourChar("xTal"), static_cast<std::int16_t>(kFirstId + k), "Xtal-Info", 0, EncodeCrystal(d.crystals[k])});
  if (d.view) m.Add({FourChar("XtVi"), kFirstId, "Xtal-View", 0, EncodeView(*d.view)});
  if (d.orientation)
    m.Add({FourChar("XtOr"), kFirstId, "Orientation Relationship", 0, EncodeOrientation(*d.orientation)});
  if (d.settings) m.Add({FourChar("XtSt"), kFirstId, "Xtal-Settings", 0, EncodeSettings(*d.settings, d.topIsA)});
  // Rounded up, and at least 1: no atoms give one resource with count 0, 1000 give 999 / 1000 + 1
  // = 1, and 1001 give 2.
  const std::size_t chunks = d.viewAtoms.empty() ? 1 : (d.viewAtoms.size() - 1) / kViewAtomsPerResource + 1;
  for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
    const std::size_t first = chunk * kViewAtomsPerResource;
    const std::size_t count = std::min(kViewAtomsPerResource, d.viewAtoms.size() - std::min(first, d.viewAtoms.size()));
    TDocumentWriter w(8 + kViewAtomBytes * count);
    w.I32(0, static_cast<std::int32_t>(count));
    for (std::size_t j = 0; j < count; ++j) {
      const TDocumentViewAtom& a = d.viewAtoms[first + j];
      const std::size_t at = 8 + kViewAtomBytes * j;
      w.U16(at, static_cast<std::uint16_t>(a.type));
      // Bytes 2 to 3 and 8 to 11 of an atom's record are left zero; the floats begin at 12 and
      // fill it to 32.
      w.I32(at + 4, a.atomicNumber);
      const float v[5] = {a.x, a.y, a.z, a.thermal, a.occupancy};
      for (std::size_t k = 0; k < 5; ++k) w.F32(at + 12 + 4 * k, v[k]);
    }
    m.Add({FourChar("vAts"), static_cast<std::int16_t>(kFirstId + chunk), "View Atoms", 0, std::move(w.mBytes)});
  }
  return m;
}

// Turns a resource map into a document without touching the builder. One crystal may bring a view,
// two may bring orientation and settings; of these a missing part is left empty, but one with a
// wrong length or a number that is not finite refuses the whole document through *why.
std::optional<TInterfaceDocument> DecodeInterfaceDocument(const platform::ResourceMap& m, std::int32_t maxAtoms,
                                                          std::string* why) {
  auto refuse = [why](const std::string& text) -> std::optional<TInterfaceDocument> {
    *why = text;
    return std::nullopt;
  };
  TInterfaceDocument d;
  for (std::int16_t id : {kFirstId, static_cast<std::int16_t>(kFirstId + 1)}) {
    const platform::TResourceEntry* e = m.Find(FourChar("xTal"), id);
    // The first gap ends the search, so a crystal 129 without a 128 counts as no crystal.
    if (!e) break;
    auto c = DecodeCrystal(e->data, maxAtoms, why);
    if (!c) return std::nullopt;
    d.crystals.push_back(std::move(*c));
  }
  if (d.crystals.empty()) return refuse("it holds no crystal");
  if (d.crystals.size() == 2) {
    if (const auto* e = FindEither(m, "XtOr", "xTOr")) {
      if (e->data.size() != kOrientationBytes) return refuse("its orientation relation is not 56 bytes long");
      const TDocumentReader r(e->data);
      TDocumentOrientation o;
      o.axisAndAngle = r.U16(0) != 0;
      o.PA1 = r.Triple(2), o.PB1 = r.Triple(8), o.VA1 = r.Triple(14), o.VB1 = r.Triple(20), o.rotAxis = r.Triple(26);
      o.rotAngle = -r.F32(32);
      o.interfacePlane = r.Triple(36);
      o.interfaceOfA = r.U16(42) != 0;
      o.zone = r.Triple(44);
      o.zoneOfA = r.U16(50) != 0;
      o.zoneIsReciprocal = r.U16(52) == 0;
      if (!std::isfinite(o.rotAngle)) return refuse("its rotation angle is not finite");
      d.orientation = o;
    }
    if (const auto* e = FindEither(m, "XtSt", "xTSt")) {
      if (e->data.size() != kSettingsBytes) return refuse("its interface settings are not 60 bytes long");
      const TDocumentReader r(e->data);
      TInterfaceSettings s;
      d.topIsA = static_cast<std::int32_t>(r.U16(0));
      float v[14];
      for (std::size_t k = 0; k < 14; ++k) {
        v[k] = r.F32(2 + 4 * k);
        if (!std::isfinite(v[k])) return refuse("its interface settings hold a value that is not finite");
      }
      s.lowerBoundTop = v[0], s.upperBoundBottom = v[1];
      s.translationA = TVector(v[2], v[3], v[4], 0), s.translationB = TVector(v[5], v[6], v[7], 0);
      s.rotationA = v[8], s.rotationB = v[9], s.rotationInterfaceX = v[10];
      s.width = v[11], s.height = v[12], s.repeatLength = v[13];
      d.settings = s;
    }
  } else if (const auto* e = FindEither(m, "XtVi", "xTVi")) {
    if (e->data.size() != kViewBytes) return refuse("its view is not 20 bytes long");
    const TDocumentReader r(e->data);
    TDocumentView v;
    v.zone = r.Triple(0);
    v.zoneIsReciprocal = r.U16(6) == 0;
    v.fieldOfViewX = r.F32(8), v.fieldOfViewY = r.F32(12), v.repeatLength = r.F32(16);
    if (!Finite({v.fieldOfViewX, v.fieldOfViewY, v.repeatLength})) return refuse("its view holds a value that is not finite");
    d.view = v;
  }
  // The counter is an int, since a 16-bit one could not pass 32767 to end the loop. View atoms are
  // joined in id order from 128 until an id is missing.
  for (int id = kFirstId; id <= 32767; ++id) {
    const platform::TResourceEntry* e = m.Find(FourChar("vAts"), static_cast<std::int16_t>(id));
    if (!e) break;
    if (e->data.size() < 8) return refuse("a view-atom resource is shorter than its header");
    const TDocumentReader r(e->data);
    const std::int32_t count = r.I32(0);
    // A negative count is caught before it is made unsigned; three atoms need exactly 8 + 3 * 32 =
    // 104 bytes.
    if (count < 0 || e->data.size() != 8 + kViewAtomBytes * std::size_t(count))
      return refuse("a view-atom resource's length does not match its count");
    // Tested on the running total before the atoms are read: with maxAtoms 1000 at most 2000 fit,
    // however they are split among resources.
    if (d.viewAtoms.size() + std::size_t(count) > 2 * std::size_t(std::max(maxAtoms, 0)))
      return refuse("it holds more view atoms than the " + std::to_string(2 * std::int64_t(maxAtoms)) + " that fit");
    for (std::int32_t j = 0; j < count; ++j) {
      const std::size_t at = 8 + kViewAtomBytes * std::size_t(j);
      TDocumentViewAtom a;
      a.type = r.I16(at);
      a.atomicNumber = r.I32(at + 4);
      a.x = r.F32(at + 12), a.y = r.F32(at + 16), a.z = r.F32(at + 20), a.thermal = r.F32(at + 24),
      a.occupancy = r.F32(at + 28);
      if (!Finite({a.x, a.y, a.z, a.thermal, a.occupancy})) return refuse("a view atom holds a value that is not finite");
      d.viewAtoms.push_back(a);
    }
  }
  return d;
}

// Puts a document into the builder: crystals into their slots, then the global bonds, the view and
// the screen atoms. A crystal that cannot be built gives a message and false. An optional part the
// document lacks leaves its values as they were.
bool ApplyInterfaceDocument(TBuilderState& state, const TInterfaceDocument& d) {
  // Every crystal is built before anything of the state changes.
  std::vector<Xtal> built;
  for (const TDocumentCrystal& c : d.crystals) {
    auto x = BuildCrystal(state, c);
    if (!x) {
      state.PutMessage("The interface document cannot be opened: crystal " + c.name + " cannot be built");
      return false;
    }
    built.push_back(std::move(*x));
  }
  const bool isInterface = built.size() == 2;
  for (std::size_t k = 0; k < built.size(); ++k) {
    const TCrystalId id = k == 0 ? TCrystalId::A : TCrystalId::B;
    TCrystalSlot& slot = state.Slot(id);
    slot.xtal = std::move(built[k]);
    slot.name = d.crystals[k].name;
    slot.needsToBeSaved = false;
    // It is given only the id, so the crystal has to be in its slot first.
    state.SetCellMatrices(id);
  }
  // The shared list is made anew from the crystals just loaded. For a single crystal, slot B is
  // not touched and its bonds do not enter the list.
  state.globalBondList.DeleteAllBonds();
  for (std::size_t k = 0; k < built.size(); ++k)
    for (const TBondData& b : state.Slot(k == 0 ? TCrystalId::A : TCrystalId::B).xtal.bondList.Bonds())
      state.globalBondList.AddBond(b);
  TViewState& v = state.view;
  Xtal& a = state.Slot(TCrystalId::A).xtal;
  state.current = TCrystalId::A;
  if (!isInterface) {
    if (d.view) {
      v.viewZoneAxis = {d.view->zone[0], d.view->zone[1], d.view->zone[2]};
      a.reciprocalZone = d.view->zoneIsReciprocal;
      v.fieldOfViewX = d.view->fieldOfViewX, v.fieldOfViewY = d.view->fieldOfViewY;
      state.interfaceSettings.repeatLength = d.view->repeatLength;
      state.orientation.zoneA = Vector(d.view->zone);
      // A stored repeat length of 0 stands for none: the length of the zone direction in this
      // crystal is used for the depth instead.
      const float length = d.view->repeatLength != 0 ? d.view->repeatLength : ZoneLength(state.orientation.zoneA, a);
      v.interfaceCA = length, v.interfaceC = length, v.fieldOfViewZ = length;
    }
    v.currentView = TViewKind::kCrystal;
    v.xtalView = TXtalViewKind::kSection;
    v.magnification = 1.0f;
    v.drawRealLattice = true;
  } else {
    TOrientation& o = state.orientation;
    if (d.orientation) {
      const TDocumentOrientation& s = *d.orientation;
      o.orRelation = s.axisAndAngle ? TRelationKind::kAxisAndAngle : TRelationKind::kPlanesAndDirections;
      o.PA1 = Vector(s.PA1), o.PB1 = Vector(s.PB1), o.VA1 = Vector(s.VA1), o.VB1 = Vector(s.VB1);
      o.origRotAxis = Vector(s.rotAxis), o.rotAxis = o.origRotAxis;
      o.rotAngle = s.rotAngle;
      o.origIF = Vector(s.interfacePlane);
      o.wIF = s.interfaceOfA ? TCrystalId::A : TCrystalId::B;
      o.origZone = Vector(s.zone);
      o.wZone = s.zoneOfA ? TCrystalId::A : TCrystalId::B;
      o.interfaceZoneIsReciprocal = s.zoneIsReciprocal;
      o.zoneDefined = o.orDefined = o.ifDefined = true;
      // These come after the fields above are filled and before the lengths below are read, since
      // zoneA and zoneAxis are not set here directly.
      ResetORRelation(state);
      ResetInterface(state);
      ResetZone(state);
    }
    if (d.settings) {
      state.interfaceSettings = *d.settings;
      v.topIsA = d.topIsA != 0;  // 1 A on top, 0 B; a damaged value as A
      a.shift = d.settings->translationA;
      state.Slot(TCrystalId::B).xtal.shift = d.settings->translationB;
      v.interfaceCA = ZoneLength(o.zoneA, a);
      v.interfaceCB = ZoneLength(o.zoneAxis, state.Slot(TCrystalId::B).xtal);
      // With 0 each crystal keeps its own zone length, say 5.6 and 8.4, and the common depth
      // becomes the larger, 8.4; a repeat length of 12 sets all of them to 12.
      if (d.settings->repeatLength != 0) v.interfaceCA = v.interfaceCB = d.settings->repeatLength;
      v.interfaceC = v.fieldOfViewZ = std::max(v.interfaceCA, v.interfaceCB);
    }
    v.currentView = TViewKind::kInterface;
    v.xtalView = TXtalViewKind::kSection;
    v.xSectionDrawn = true;
  }
  v.coincidence = false;
  EndPickedCell(state);
  // The old atoms are replaced, not added to, and the change is announced once the new list is
  // complete.
  state.screenAtoms.clear();
  for (const TDocumentViewAtom& s : d.viewAtoms) {
    ScreenAtomRec atom;
    atom.type = s.type;
    atom.atomicNumber = s.atomicNumber;
    atom.rx = s.x, atom.ry = s.y, atom.rz = s.z, atom.thermal = s.thermal, atom.occupancy = s.occupancy;
    state.screenAtoms.push_back(atom);
  }
  state.ScreenAtomsChanged();
  return true;
}

// With maxAtoms 5000 there may be 10000 view atoms, which gives 16 + 10 + 1 = 27 resources. A
// negative maxAtoms counts as 0.
std::size_t MaxInterfaceDocumentResources(std::int32_t maxAtoms) {
  const auto viewAtoms = 2 * static_cast<std::size_t>(std::max(maxAtoms, 0));
  return kOtherResourceRoom + viewAtoms / kViewAtomsPerResource + 1;
}

// Finds how many view atoms fit by encoding the document without them and measuring what its other
// resources take. It works on a copy, so the document given is unchanged.
std::size_t MaxViewAtomsInDocument(const TInterfaceDocument& document) {
  TInterfaceDocument others = document;
  others.viewAtoms.clear();
  const platform::ResourceMap m = EncodeInterfaceDocument(others);
  // The view atoms come last, 1000 to a resource; the last resource must start within the
  // fork's 24-bit data offsets.
  std::size_t before = 0;
  // Each resource takes a 4-byte length and its data. Even with no atoms the encoder adds one
  // empty view-atom resource, which is left out of this sum.
  for (const platform::TResourceEntry& e : m.Entries())
    if (e.type != FourChar("vAts")) before += 4 + e.data.size();
  if (before > platform::ResourceMap::kMaxDataOffset) return 0;
  const std::size_t fullResource = 4 + 8 + kViewAtomBytes * kViewAtomsPerResource;
  // Only where a resource starts matters, hence the + 1. With 100000 bytes left below the limit,
  // 100000 / 32012 = 3, so a fourth may start at 96036 and 4000 atoms fit.
  return ((platform::ResourceMap::kMaxDataOffset - before) / fullResource + 1) * kViewAtomsPerResource;
}

// Makes the contents of both files complete in memory and passes them to one replace call, so an
// encoding failure leaves the disk untouched. Each failure puts a message and returns false.
bool WriteInterfaceDocumentFiles(const TBuilderState& state, const TInterfaceDocument& document,
                                 const std::filesystem::path& file) {
  // Refused before anything is written: the old files stay as they were.
  if (const std::size_t most = MaxViewAtomsInDocument(document); document.viewAtoms.size() > most) {
    state.PutMessage("The interface has too many atoms to be saved as a document (at most " + std::to_string(most) +
                     " view atoms, not " + std::to_string(document.viewAtoms.size()) + ")");
    return false;
  }
  std::string why;
  auto fork = EncodeInterfaceDocument(document).Encode(&why);
  if (!fork) {
    state.PutMessage("The document " + file.string() + " could not be written: " + why);
    return false;
  }
  const std::string data = UCellStructureFileText(state, 0, 1);
  platform::AppleDouble companion;
  companion.hasFinderInfo = true;
  companion.fileType = FourChar("TEXT");
  companion.creator = FourChar("Prsm");
  companion.hasResourceFork = true;
  companion.resourceFork = std::move(*fork);
  const std::vector<std::uint8_t> companionBytes = companion.Encode();
  // The pairs hold views, not copies: data and companionBytes have to live until the replace call
  // returns.
  const std::pair<std::filesystem::path, std::string_view> files[2] = {
      {file, data},
      {platform::AppleDoubleCompanion(file),
       std::string_view(reinterpret_cast<const char*>(companionBytes.data()), companionBytes.size())}};
  if (platform::ReplaceFilesContents(files, &why)) return true;
  state.PutMessage("The document " + file.string() + " could not be written: " + why);
  return false;
}

// The document is captured before the dialog opens, so a view that cannot be saved is refused
// before a name is asked for. A dismissed dialog counts as cancelled, not as failed.
TWriteResult WriteFile(TBuilderState& state) {
  if (!state.view.ucellDefined) return TWriteResult::kCancelled;
  if (!CellHoldsAtoms(state)) return TWriteResult::kFailed;
  const auto document = CaptureInterfaceDocument(state);
  if (!document) return TWriteResult::kFailed;
  const auto chosen = ChooseSaveFileIn(state, "Save structure file as:", "untitled", ViewSaveFolder(state));
  if (!chosen) return TWriteResult::kCancelled;
  const std::filesystem::path file = chosen->parent_path() / AdjustFileName(chosen->filename().string());
  return WriteInterfaceDocumentFiles(state, *document, file) ? TWriteResult::kSaved : TWriteResult::kFailed;
}

// Opens an interface document or, when no companion lies beside the file, an ordinary structure as
// crystal A. *plainStructure, which may be left null, is true only after that second way has
// succeeded, so callers can tell the two successes apart.
bool OpenPrismovalInterface(TBuilderState& state, const std::filesystem::path& file, bool* plainStructure) {
  const std::filesystem::path companionFile = platform::AppleDoubleCompanion(file);
  std::error_code error;
  if (plainStructure != nullptr) *plainStructure = false;
  // With the error code given, a failed query returns false instead of throwing and leads to the
  // plain structure way.
  if (!std::filesystem::exists(companionFile, error)) {
    if (OpenStructFile(state, TCrystalId::A, file) != TOpenResult::kOpened) return false;
    if (plainStructure != nullptr) *plainStructure = true;
    state.Status("No interface information beside " + file.filename().string() +
                 ": opened as a single crystal");
    return true;
  }
  auto refuse = [&](const std::string& why) {
    state.PutMessage("Failed to find the interface information stored in the resource fork of the file " +
                     file.filename().string() + ": " + why);
    return false;
  };
  std::string why;
  // From here each step must succeed before the next: read, companion, fork, resources, document.
  // The builder's crystals change only in ApplyInterfaceDocument, so a refusal before it leaves
  // them alone.
  const auto bytes = platform::ReadWholeFile(companionFile, kMaxCompanionBytes, &why);
  if (!bytes) return refuse("its companion cannot be read (it " + why + ")");
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  const auto companion = platform::AppleDouble::Decode(span, &why);
  if (!companion) return refuse(why);
  if (!companion->hasResourceFork) return refuse("its companion holds no resource fork");
  // The limit follows this builder's maxAtoms, so a document saved with a larger capacity may be
  // refused.
  const auto resources =
      platform::ResourceMap::Decode(companion->resourceFork, &why, MaxInterfaceDocumentResources(state.maxAtoms));
  if (!resources) return refuse(why);
  const auto document = DecodeInterfaceDocument(*resources, state.maxAtoms, &why);
  if (!document) return refuse(why);
  // The crystals come from the document, without files of their own: their save panels start
  // in its folder.
  if (!ApplyInterfaceDocument(state, *document)) return false;
  for (const TCrystalId id : {TCrystalId::A, TCrystalId::B}) state.Slot(id).xtal.folder = file.parent_path();
  return true;
}

}  // namespace qrvs::builder
