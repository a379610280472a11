/*
 * Exercises the text, element-label, rounding and menu helpers by direct calls, with no window
 * shown and no events posted. The text cases compare lengths as well as characters, since a cut or
 * an escape can spoil either. The menu cases watch two things that must move together: the item
 * texts in the platform menu and the table of command numbers kept beside them. Item positions
 * count from 1, and -1 as a position means the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/Checks.h"
#include "app/ui/PascalStrings.h"
#include "app/ui/TMenu.h"
#include "app/ui/TMenuList.h"
#include "app/ui/TString.h"
#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "crystal/ElementData.h"

namespace {

// A typed backslash and n turn into a space and a real line feed, two characters for two, so the
// length stays as typed. Conversion stops at the first backslash that starts something else: in
// the third case the last pair stays as typed because another escape came before it.
TEST(TString, EscapedLineFeedsBecomeASpaceAndALineFeedUpToTheFirstOtherEscape) {
  struct TCase {
    const char* typed;
    const char* stored;
  };
  for (const TCase c : {TCase{"a\\nb\\nc", "a \nb \nc"}, TCase{"a\\tb\\nc", "a\\tb\\nc"},
                        TCase{"a\\nb\\tc\\n", "a \nb\\tc\\n"}, TCase{"end\\", "end\\"}}) {
    const TString text(c.typed);
    EXPECT_STREQ(text.Text(), c.stored) << c.typed;
    EXPECT_EQ(text.Length(), static_cast<std::int32_t>(std::strlen(c.stored)));
  }
  // Appending converts the whole text again.
  TString joined("x\\");
  joined += "ny";
  EXPECT_STREQ(joined.Text(), "x \ny");
}

TEST(TString, NumbersAppendAndEmptyStringsStayEmpty) {
  TString text("v=");
  text += 2.5f;
  text += ", n=";
  text += -3L;
  EXPECT_STREQ(text.Text(), "v=2.500000, n=-3");

  const TString empty(static_cast<const char*>(nullptr));
  EXPECT_EQ(empty.Text(), nullptr);
  EXPECT_EQ(empty.Length(), 0);
  char buffer[8] = "keep";
  // An empty string writes nothing here, not even a terminator, so a caller has to initialise the
  // buffer itself.
  empty.GetString(buffer);
  EXPECT_STREQ(buffer, "keep");
  TString copy(&empty);
  EXPECT_EQ(copy.Text(), nullptr);
  copy += "tail";
  EXPECT_STREQ(copy.Text(), "tail");
  copy = copy;
  EXPECT_STREQ(copy.Text(), "tail");
  copy = empty;
  EXPECT_TRUE(copy.IsEmpty());
}

// The first two letters are matched together whatever their case, so HOH reads as Ho, 67. Np finds
// no entry and gives -1 instead of falling back to N, while in O12 a digit follows and O alone
// counts.
TEST(ElementLabels, AtomicNumberFromTheLeadingSymbol) {
  struct TCase {
    const char* label;
    int z;
  };
  for (const TCase c : {TCase{"C", 6}, TCase{"Ca", 20}, TCase{"Cu", 29}, TCase{"cu", 29},
                        TCase{"CU", 29}, TCase{"Cu2+", 29}, TCase{"", -1}, TCase{"2O", -1},
                        TCase{"Np", -1}, TCase{"HOH", 67}, TCase{"U", 92}, TCase{"O12", 8}}) {
    EXPECT_EQ(atomno(c.label), c.z) << c.label;
  }
  // Every element up to uranium finds itself.
  for (int z = 1; z <= 92; ++z) EXPECT_EQ(atomno(chemsymb[z - 1]), z) << chemsymb[z - 1];
}

TEST(SmallChecks, IntegersRectanglesAndAllocation) {
  EXPECT_TRUE(NumberIsInteger(3.00005f));
  EXPECT_TRUE(NumberIsInteger(-2.99995f));
  EXPECT_FALSE(NumberIsInteger(3.0002f));
  const platform::Rect r = platform::MakeRect(1, 2, 10, 20);
  EXPECT_TRUE(RectInRect(r, r));
  EXPECT_FALSE(RectInRect(platform::MakeRect(0, 2, 10, 20), r));

  const qrvs::test_support::CapturedMessages captured;
  EXPECT_FALSE(AssertAllocation(nullptr));
  EXPECT_TRUE(AssertAllocation(&captured));
  EXPECT_EQ(captured.AllMessages(), "Failed to allocate requested memory");
}

TEST(PascalStrings, ConversionsCutAt255AndFormattingAt254) {
  Str255 text;
  CStringToStr255(std::string(300, 'x').c_str(), text);
  EXPECT_EQ(text[0], 255);
  char back[256];
  Str255ToCString(text, back);
  EXPECT_EQ(std::string(back), std::string(255, 'x'));

  Str255 formatted;
  // The result is the full formatted length, 300, though only 254 characters are stored; the
  // length byte tells what was kept.
  EXPECT_EQ(psprintf(formatted, "%s", std::string(300, 'y').c_str()), 300);
  EXPECT_EQ(formatted[0], 254);
  EXPECT_EQ(psprintf(formatted, "%d atoms of %s", 8, "Si"), 13);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(formatted + 1), formatted[0]), "8 atoms of Si");
  Str255 format;
  CStringToStr255("%.2f nm", format);
  EXPECT_EQ(ppsprintf(formatted, format, 1.234), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(formatted + 1), formatted[0]), "1.23 nm");
  // A cut never splits a character: 127 two-byte characters and one more.
  std::string umlauts;
  // 128 pairs make 256 bytes. A cut at 255 would keep the first byte of the last pair without its
  // second, so the cut falls back to 254.
  for (int i = 0; i < 128; ++i) umlauts += "\xc3\xa4";
  CStringToStr255(umlauts.c_str(), text);
  EXPECT_EQ(text[0], 254);
}

std::vector<std::int32_t> Commands(const TMenu& menu) { return menu.Commands(); }

TEST(Menus, CommandTablesFollowTheItems) {
  TMenu numbered(300, "Fonts");
  numbered.SetCommandNumbers(3, 4001);
  EXPECT_EQ(Commands(numbered), (std::vector<std::int32_t>{4001, 4002, 4003}));

  TMenu menu(301, "Results");
  for (const char* text : {"ten", "twenty", "thirty"}) menu.AddMenuItem(text, -1, 0);
  menu.SetCommandNumber(1, 10);
  menu.SetCommandNumber(2, 20);
  menu.SetCommandNumber(3, 30);
  // Inserting at position 2 shifts the commands behind it as well as the texts, so 20 and 30 stay
  // with their own items.
  menu.AddMenuItem("new", 2, 77);
  EXPECT_EQ(Commands(menu), (std::vector<std::int32_t>{10, 77, 20, 30}));
  EXPECT_EQ(menu.MenuRef().ItemText(2), "new");
  menu.AddMenuItem("last", -1, 78);
  EXPECT_EQ(Commands(menu), (std::vector<std::int32_t>{10, 77, 20, 30, 78}));
  EXPECT_EQ(menu.MenuRef().ItemText(5), "last");
  menu.RemoveMenuItem(9);  // beyond the table: nothing
  EXPECT_EQ(menu.ItemCount(), 5);
}

TEST(Menus, TheListRemovesItemsByCommand) {
  TMenuList list;
  auto first = std::make_unique<TMenu>(310, "First");
  auto second = std::make_unique<TMenu>(311, "Second");
  for (const char* text : {"ten", "twenty", "thirty"}) second->AddMenuItem(text, -1, 0);
  second->SetCommandNumbers(3, 10);
  second->SetCommandNumber(2, 20);
  second->SetCommandNumber(3, 30);
  // Taken before the move, which leaves the unique_ptr null; usable only while the list holds the
  // menu.
  TMenu* secondMenu = second.get();
  list.AddMenu(std::move(first));
  list.AddMenu(std::move(second));
  EXPECT_EQ(list.GetMenuEntry(0), secondMenu);  // the menu added last heads the list
  EXPECT_EQ(list.GetMenuEntry(list.Count()), nullptr);
  EXPECT_EQ(list.GetMenu(311), secondMenu);

  EXPECT_TRUE(list.RemoveMenuItem(20L));
  EXPECT_EQ(Commands(*secondMenu), (std::vector<std::int32_t>{10, 30}));
  EXPECT_EQ(secondMenu->MenuRef().ItemText(2), "thirty");
  EXPECT_FALSE(list.RemoveMenuItem(99L));
  // Command 10 exists, but in menu 311; with a menu id given, the search stays in that menu.
  EXPECT_FALSE(list.RemoveMenuItem(310, 10));
  list.RemoveMenu(secondMenu);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetMenu(311), nullptr);
}

TEST(Menus, MetacharactersMakeSeveralItems) {
  platform::TMenu menu = platform::TMenu::Create("Meta");
  // A semicolon separates items, and an opening parenthesis disables the one it precedes without
  // showing in its text.
  appendmenu(menu, "One;(Two;Three");
  ASSERT_EQ(menu.ItemCount(), 3);
  EXPECT_EQ(menu.ItemText(2), "Two");
  EXPECT_FALSE(menu.IsItemEnabled(2));
  EXPECT_TRUE(menu.IsItemEnabled(3));
  insertmenuitem(menu, "Zero", 0);
  EXPECT_EQ(menu.ItemText(1), "Zero");
  menu.Dispose();
}

}  // namespace
