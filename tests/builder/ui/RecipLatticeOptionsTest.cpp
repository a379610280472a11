// The reciprocal-lattice options (dialog 167) answered through the platform's modal responder:
// the fields as shown, the ring box's radius, the voltage's wavelength, a colour picked, the
// refusals naming their fields, the table's size against the memory available, and a new g-max
// rebuilding the table while an unchanged one keeps it.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "builder/TBuilderState.h"
#include "builder/TBuilderRecipLattice.h"
#include "builder/ui/RecipLatticeDrawing.h"
#include "builder/ui/RecipLatticeOptionsDialog.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "tests/builder/ui/ViewWindowTestSupport.h"

namespace qrvs::builder::test {
namespace {

// Reads the text a dialog item is showing, so an expectation on it also pins the number of
// decimals displayed.
std::string OptionText(platform::TPlatformWindow& w, int item) { return w.GetControlText(platform::ItemId(item)); }

// A colour as a window of 8 bits a channel holds it.
std::array<int, 3> Shown(const platform::RGBColor& c) { return {c.red >> 8, c.green >> 8, c.blue >> 8}; }

// Members are initialised in declaration order: the scratch home exists before the state is
// constructed, and the state before the lattice, whose constructor takes state.matrixPrecipitate.
// The message hook captures this, so a fixture has to stay at the address where it was built.
struct TOptionsFixture {
  TOptionsFixture() : home("builder-recip-options"), lattice(state.matrixPrecipitate) {
    state.hooks.putMessage = [this](std::string_view text) { messages.emplace_back(text); };
    copper.a = copper.b = copper.c = 3.6149f;
    copper.alpha = copper.beta = copper.gamma = DegreeToRad(90.0f);
    copper.defined = 1;
    AtomRec cu;
    cu.type = 1, cu.atomicNumber = 29, cu.symbol = ElementSymbol(29);
    // One atom stands in both the basis and the full atom list, and the type list is rebuilt only
    // after both are filled.
    copper.basis = copper.atoms = {cu};
    RebuildTypeList(&copper);
  }
  TScratchHome home;
  TBuilderState state;
  std::vector<std::string> messages;
  Xtal copper;
  TBuilderRecipLattice lattice;
};

// The two colour buttons are painted in their colours over a grey shadow, again after a pick;
// Cancel leaves the lattice's colours as they were.
TEST(BuilderRecipLatticeOptions, SwatchesShowTheColoursAndCancelKeepsThem) {
  TOptionsFixture f;
  f.lattice.spotColor = 5;
  f.lattice.kikuchiColor = 200;
  const platform::ColorTable& colors = CanvasColorTable();
  // If entries 5 and 42 held the same colour, the repaint expected after the pick would pass
  // without any repaint.
  ASSERT_NE(colors[5], colors[42]);
  // Samples the middle of the button, clear of its frame and shadow.
  auto inside = [](platform::TPlatformWindow& w, int item) {
    const platform::Rect r = w.ControlBounds(platform::ItemId(item));
    return Shown(w.Port().GetPixel({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
  };
  // The right and bottom edges are exclusive, so this pixel lies just outside the button's corner,
  // where the shadow falls.
  auto shadow = [](platform::TPlatformWindow& w, int item) {
    const platform::Rect r = w.ControlBounds(platform::ItemId(item));
    return Shown(w.Port().GetPixel({r.right, r.bottom}));
  };
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                       EXPECT_EQ(inside(w, 31), Shown(colors[5]));
                                       EXPECT_EQ(inside(w, 37), Shown(colors[200]));
                                       EXPECT_EQ(shadow(w, 31), Shown(colors[250]));
                                       Click(w, 31);
                                       // Only the clicked button takes the picked colour; the
                                       // other still shows entry 200.
                                       EXPECT_EQ(inside(w, 31), Shown(colors[42]));
                                       EXPECT_EQ(inside(w, 37), Shown(colors[200]));
                                       Click(w, 2);
                                     }},
                                     std::nullopt, asked));
  // The lambda stands in for the colour palette and returns 42 whatever it is given. Cancelling
  // makes the call return false.
  EXPECT_FALSE(SetRecipLatticeOptions(f.state, f.copper, f.lattice, [](std::int16_t) { return std::int16_t{42}; }));
  EXPECT_EQ(f.lattice.spotColor, 5);
  EXPECT_EQ(f.lattice.kikuchiColor, 200);
}

TEST(BuilderRecipLatticeOptions, FieldsSwitchesVoltageAndColour) {
  TOptionsFixture f;
  // The table is built beforehand so that there is an existing one for the dialog to keep.
  ASSERT_EQ(f.lattice.CreateReciprocalLattice(f.copper, f.state), TLatticeBuild::kBuilt);
  // Only the address is remembered, to be compared at the end; it is never read through.
  const Reflection* table = f.lattice.reflections.data();
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer(
      {[](platform::TPlatformWindow& w) {
         EXPECT_EQ(OptionText(w, 3), "150.00");
         EXPECT_EQ(OptionText(w, 4), "0.25");
         EXPECT_EQ(OptionText(w, 5), "2.00");
         EXPECT_EQ(OptionText(w, 34), "0.025");
         EXPECT_EQ(OptionText(w, 36), "200");
         EXPECT_FALSE(w.IsControlEnabled(platform::ItemId(9)));  // no value labels yet
         // Item 32 is the ring box. Ticking it swaps the radius shown from 2.00 to 1.50 and
         // disables item 6; the second click restores both, so g-max is again 2.00 at OK and the
         // table need not be rebuilt.
         Click(w, 32);
       },
       [](platform::TPlatformWindow& w) {
         EXPECT_EQ(OptionText(w, 5), "1.50");
         EXPECT_FALSE(w.IsControlEnabled(platform::ItemId(6)));
         Click(w, 32);
       },
       [](platform::TPlatformWindow& w) {
         EXPECT_EQ(OptionText(w, 5), "2.00");
         EXPECT_TRUE(w.IsControlEnabled(platform::ItemId(6)));
         // Item 8 switches the value labels on, which enables item 10, the choice of d-spacing as
         // the value.
         Click(w, 8);
       },
       [](platform::TPlatformWindow& w) {
         EXPECT_TRUE(w.IsControlEnabled(platform::ItemId(10)));
         Click(w, 10);
       },
       [](platform::TPlatformWindow& w) { Click(w, 31); },
       [](platform::TPlatformWindow& w) {
         w.SetControlText(platform::ItemId(36), "100");
         w.SetControlText(platform::ItemId(3), "300");
         Click(w, 1);
       }},
      std::nullopt, asked));
  EXPECT_TRUE(SetRecipLatticeOptions(f.state, f.copper, f.lattice, [](std::int16_t) { return std::int16_t{42}; }));
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.lattice.voltage, 100.0f);
  // The relativistic electron wavelength in Å at 100 kV: 12.2643 / sqrt(100000 · 1.09785) =
  // 0.03701. Without the relativistic term it would be 0.0388, far outside the tolerance.
  EXPECT_NEAR(f.lattice.wavelength, 0.0370144f, 5e-7f);
  EXPECT_EQ(f.lattice.scale, 300.0f);
  EXPECT_TRUE(f.lattice.showValues);
  EXPECT_TRUE(f.lattice.showDSpacing);
  EXPECT_FALSE(f.lattice.ringPattern);
  EXPECT_EQ(f.lattice.spotColor, 42);
  EXPECT_EQ(f.lattice.kikuchiColor, 255);
  // g-max unchanged: the table is the one built before.
  EXPECT_EQ(f.lattice.reflections.data(), table);
}

TEST(BuilderRecipLatticeOptions, RefusalsNameTheirFields) {
  struct Case {
    int item;
    const char* typed;
    const char* says;
  };
  const char* const scale = "The scale must be greater than 0 and at most 100000 pixels per 1/Å";
  // A scale of 1e30 drew the spots at the window's edges and showed back as -9223372036854775808.
  for (const Case& c : {Case{3, "0", scale}, Case{3, "1e30", scale},
                        Case{4, "-1", "The spot size must be greater than 0 and at most 1000"},
                        Case{5, "abc", "\"abc\" is not a number"},
                        Case{5, "0", "The radius g-max must be greater than 0 and at most 1000 1/Å"},
                        Case{34, "0", "The excitation tolerance must be greater than 0 and at most 100 1/Å"},
                        Case{36, "0", "The voltage must be greater than 0 kV and at most 10000 kV"},
                        Case{36, "20000", "The voltage must be greater than 0 kV and at most 10000 kV"}}) {
    // A new fixture for each case keeps messages and settings from carrying over to the next.
    TOptionsFixture f;
    std::vector<std::string> asked;
    // The second step is reached because a refused OK leaves the dialog open; it then cancels.
    TQuestionRecorder questions(Answer({[&](platform::TPlatformWindow& w) {
                                          w.SetControlText(platform::ItemId(c.item), c.typed);
                                          Click(w, 31);  // a colour picked, then given up
                                          Click(w, 1);
                                        },
                                        [](platform::TPlatformWindow& w) { Click(w, 2); }},
                                       std::nullopt, asked));
    EXPECT_FALSE(SetRecipLatticeOptions(f.state, f.copper, f.lattice, [](std::int16_t) { return std::int16_t{7}; }));
    // Comparing the whole list also proves that one message was given and that cancelling added
    // none.
    EXPECT_EQ(f.messages, std::vector<std::string>{c.says});
    // Neither the refused entry nor the other fields may reach the lattice, so the defaults must
    // still stand.
    EXPECT_EQ(f.lattice.scale, 150.0f);
    EXPECT_EQ(f.lattice.voltage, 200.0f);
    EXPECT_EQ(f.lattice.spotColor, 255);  // Cancel keeps the old colour
  }
}

TEST(BuilderRecipLatticeOptions, TableBeyondMemoryIsRefusedAndANewRadiusRebuilds) {
  TOptionsFixture f;
  std::vector<std::string> asked;
  TQuestionRecorder questions(Answer({[](platform::TPlatformWindow& w) {
                                        // 1000 is the largest radius the field accepts, so the
                                        // range check passes and the memory check has to refuse
                                        // it: H = trunc(1000 · 3.6149 + 1) = 3615, giving 7231³,
                                        // about 3.8·10¹¹ records.
                                        w.SetControlText(platform::ItemId(5), "1000");
                                        Click(w, 1);
                                      },
                                      [](platform::TPlatformWindow& w) {
                                        w.SetControlText(platform::ItemId(5), "1.00");
                                        Click(w, 1);
                                      }},
                                     std::nullopt, asked));
  EXPECT_TRUE(SetRecipLatticeOptions(f.state, f.copper, f.lattice));
  // An assertion that stops the test, since the next lines index the first message.
  ASSERT_EQ(f.messages.size(), 1u);
  // Only fragments are matched, because the amount of memory available differs between machines.
  EXPECT_NE(f.messages[0].find("g-max = 1000.00 1/Å needs"), std::string::npos) << f.messages[0];
  EXPECT_NE(f.messages[0].find("bytes of memory available"), std::string::npos) << f.messages[0];
  EXPECT_EQ(f.lattice.gmax, 1.0f);
  // a* = 1/3.6149 1/Å: H = trunc(1.0/a* + 1) = 4, built at once.
  EXPECT_EQ(f.lattice.hmax, 4);
  // Each index runs from −4 to 4, nine values, so the table is the full cube of 729 records, 000
  // and the corners beyond g-max included. Nothing was built earlier in this test, so they come
  // from accepting the dialog.
  EXPECT_EQ(f.lattice.reflections.size(), 9u * 9u * 9u);
}

}  // namespace
}  // namespace qrvs::builder::test
