// Element data (the atom data file, 'tRad' 1001, 'tCol' 1001), the microscope list ('Mcrs'
// 1000), the window rectangles ('pref' 128) and the CIF dictionaries, each decoded from its
// documented layout.

#include "tests/resources/BigEndian.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct AtomData {
  std::string symbol;
  float radius = 0;  // [A]
  float rgb[3] = {};
};

// Read as the start-up reader does: "%s %f %f %f %f" per non-empty line, stopping at the first
// line that does not give five values.
std::vector<AtomData> ReadAtomDataFile() {
  std::ifstream in(platform::ResourceDirectory() / "CovalentRadii.txt");
  EXPECT_TRUE(in) << "missing CovalentRadii.txt";
  std::vector<AtomData> entries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \r") == std::string::npos) continue;
    char symbol[256] = {};
    AtomData d;
    if (std::sscanf(line.c_str(), "%255s %f %f %f %f", symbol, &d.radius, &d.rgb[0], &d.rgb[1], &d.rgb[2]) != 5)
      break;
    d.symbol = symbol;
    entries.push_back(d);
  }
  return entries;
}

TEST(AtomDataFile, GivesPublishedCovalentRadiiAndColoursForEveryElementToCurium) {
  const auto entries = ReadAtomDataFile();
  ASSERT_EQ(entries.size(), 96u);
  std::map<std::string, float> radius;
  for (const auto& e : entries) {
    EXPECT_LE(e.symbol.size(), 7u);
    EXPECT_GT(e.radius, 0.2f) << e.symbol;
    EXPECT_LT(e.radius, 3.0f) << e.symbol;  // francium 2.60
    for (float c : e.rgb) {
      EXPECT_GE(c, 0.0f) << e.symbol;
      EXPECT_LE(c, 1.0f) << e.symbol;
    }
    radius[e.symbol] = e.radius;
  }
  EXPECT_EQ(entries[0].symbol, "H");
  EXPECT_EQ(entries[95].symbol, "Cm");
  // Cordero et al., Dalton Trans. (2008) 2832: C (sp3) 0.76, Si 1.11, Cu 1.32 A.
  EXPECT_FLOAT_EQ(radius["C"], 0.76f);
  EXPECT_FLOAT_EQ(radius["Si"], 1.11f);
  EXPECT_FLOAT_EQ(radius["Cu"], 1.32f);
}

TEST(ElementRadiiTable, HoldsTheAtomDataFileRadiiAsBigEndianFloats) {
  const auto bytes = tables_test::LoadResource("tRad", 1001);
  ASSERT_EQ(bytes.size(), 92u * 4u);
  const auto entries = ReadAtomDataFile();
  ASSERT_GE(entries.size(), 92u);
  for (int z = 1; z <= 92; ++z)
    EXPECT_NEAR(tables_test::ReadFloat(bytes, (z - 1) * 4), entries[z - 1].radius, 0.005) << entries[z - 1].symbol;
  EXPECT_FLOAT_EQ(tables_test::ReadFloat(bytes, 5 * 4), 0.76f);
  EXPECT_FLOAT_EQ(tables_test::ReadFloat(bytes, 13 * 4), 1.11f);
  EXPECT_FLOAT_EQ(tables_test::ReadFloat(bytes, 28 * 4), 1.32f);
}

TEST(ElementColourTable, IndexesTheApplicationColourTable) {
  const auto bytes = tables_test::LoadResource("tCol", 1001);
  ASSERT_EQ(bytes.size(), 92u * 2u);
  for (int z = 1; z <= 92; ++z) {
    const int index = tables_test::ReadInt16(bytes, (z - 1) * 2);
    EXPECT_GE(index, 1) << z;
    EXPECT_LE(index, 193) << z;
  }
  // Entries 1..127 are greys from white down, 128..192 saturated hues with red at 129.
  EXPECT_EQ(tables_test::ReadInt16(bytes, 0), 1);        // hydrogen white
  EXPECT_LT(tables_test::ReadInt16(bytes, 5 * 2), 128);  // carbon grey
  const int oxygen = tables_test::ReadInt16(bytes, 7 * 2);
  EXPECT_TRUE(oxygen >= 128 && oxygen <= 130) << oxygen;  // oxygen red
}

TEST(MicroscopeList, DecodesAsCountAndFiveTextsPerMicroscope) {
  const auto bytes = tables_test::LoadResource("Mcrs", 1000);
  ASSERT_GE(bytes.size(), 2u);
  const int count = tables_test::ReadInt16(bytes, 0);
  ASSERT_GE(count, 1);
  ASSERT_LE(count, 10);  // the preferences record keeps ten
  std::size_t at = 2;
  auto text = [&] {
    std::string s;
    while (at < bytes.size() && bytes[at] != 0) s += static_cast<char>(bytes[at++]);
    EXPECT_LT(at, bytes.size()) << "unterminated text";
    ++at;
    return s;
  };
  for (int i = 0; i < count; ++i) {
    const std::string name = text();
    SCOPED_TRACE(name);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 31u);
    for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z');
    std::array<double, 4> v{};
    for (double& x : v) {
      const std::string number = text();
      x = std::strtod(number.c_str(), nullptr);
      char again[32];
      std::snprintf(again, sizeof again, "%.2f", x);
      EXPECT_EQ(number, again) << "numbers are written %.2f";
    }
    EXPECT_GE(v[0], 60.0);   // kV
    EXPECT_LE(v[0], 1300.0);
    EXPECT_GE(v[1], 0.0);    // Cs [mm]
    EXPECT_LE(v[1], 5.0);
    EXPECT_GT(v[2], 0.0);    // focus spread [A]
    EXPECT_GT(v[3], 0.0);    // convergence [mrad]
  }
  EXPECT_EQ(at, bytes.size()) << "bytes after the last microscope";
}

TEST(WindowRectangles, GiveEachFloatingWindowItsOwnSizeBelowTheMenuBar) {
  const auto bytes = tables_test::LoadResource("pref", 128);
  ASSERT_EQ(bytes.size(), 80u);
  struct Expected {
    int slot;
    int width, height;  // 0: the display window keeps its saved size
  };
  // Slots: display, status, cursor, spare, control, image control, tool, spare, atom, spare.
  const std::array<Expected, 7> windows = {
      {{0, 0, 0}, {1, 280, 28}, {2, 120, 100}, {4, 120, 192}, {5, 120, 303}, {6, 48, 192}, {8, 280, 28}}};
  for (const auto& w : windows) {
    const std::size_t at = w.slot * 8;
    const int top = tables_test::ReadInt16(bytes, at), left = tables_test::ReadInt16(bytes, at + 2);
    const int bottom = tables_test::ReadInt16(bytes, at + 4), right = tables_test::ReadInt16(bytes, at + 6);
    SCOPED_TRACE("slot " + std::to_string(w.slot));
    EXPECT_GE(top, 38);
    EXPECT_GE(left, 0);
    // Fits a 1280 x 800 screen.
    EXPECT_LE(right, 1280);
    EXPECT_LE(bottom, 800);
    if (w.width) {
      EXPECT_EQ(right - left, w.width);
      EXPECT_EQ(bottom - top, w.height);
    } else {
      EXPECT_GE(right - left, 128);
      EXPECT_GE(bottom - top, 128);
    }
  }
  // On a first start no window hides part of another, with room for a title bar (24 pixels) above
  // each window, the document window's menu bar (24) above it too, and a frame (4) round each.
  const auto frame = [&](int slot, int k) {
    const int edge = tables_test::ReadInt16(bytes, slot * 8 + 2 * k);
    switch (k) {
      case 0: return edge - 24 - (slot == 0 ? 24 : 0);  // top
      case 1: return edge - 4;                          // left
      default: return edge + 4;                         // bottom, right
    }
  };
  for (const auto& a : windows)
    for (const auto& b : windows) {
      if (a.slot >= b.slot) continue;
      const bool apart = frame(a.slot, 2) <= frame(b.slot, 0) || frame(b.slot, 2) <= frame(a.slot, 0) ||
                         frame(a.slot, 3) <= frame(b.slot, 1) || frame(b.slot, 3) <= frame(a.slot, 1);
      EXPECT_TRUE(apart) << "slots " << a.slot << " and " << b.slot << " overlap";
    }
}

TEST(CifDictionaries, LieBesideTheTablesAsOneDataBlockEach) {
  for (const char* name : {"ddl_core", "cif_mm.dic"}) {
    SCOPED_TRACE(name);
    std::ifstream in(platform::ResourceDirectory() / name);
    ASSERT_TRUE(in);
    int blocks = 0;
    std::string line, first;
    while (std::getline(in, line))
      if (line.rfind("data_", 0) == 0 && blocks++ == 0) first = line;
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(first, std::string(name) == "ddl_core" ? "data_mmcif_ddl.dic" : "data_mmcif_pdbx.dic");
  }
}

}  // namespace
