#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "crystal/ElementData.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/CrystalWindowHooks.h"
#include "crystal/ui/TAtomDialog.h"
#include "crystal/ui/TBasisDialog.h"
#include "crystal/ui/TSymmetryDialog.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

using platform::QrvsId;
using Step = std::function<void(platform::TPlatformWindow&)>;

// Answers every dialog with the next step (which fills and clicks it) and records the alerts.
class TDialogScript {
public:
  explicit TDialogScript(std::vector<Step> steps) : mSteps(std::move(steps)) {
    mPrevious = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind == platform::QuestionKind::Dialog) {
        layouts.push_back(q.layout);
        if (mNext < mSteps.size())
          mSteps[mNext++](*q.window);
        else
          answer.command = platform::FourChar("not!");  // a script that ran out cancels
      } else if (q.kind == platform::QuestionKind::Alert) {
        alerts.push_back(q.text);
      }
      return answer;
    });
  }
  ~TDialogScript() {
    platform::InstallModalResponder(mPrevious);
  }
  std::size_t StepsTaken() const { return mNext; }

private:
  qrvs::test_support::CapturedMessages mCaptured;

public:
  std::vector<std::string>& alerts = mCaptured.messages;
  std::vector<std::string> layouts;

private:
  std::vector<Step> mSteps;
  std::size_t mNext = 0;
  platform::ModalResponder mPrevious;
};

void ClickOK(platform::TPlatformWindow& w) { w.ClickControl(QrvsId(1000)); }
void ClickCancel(platform::TPlatformWindow& w) { w.ClickControl(QrvsId(1001)); }
std::string TextOf(platform::TPlatformWindow& w, int id) { return w.GetControlText(QrvsId(id)); }

// A P1 crystal with n basis atoms on distinct sites, its atoms generated.
std::unique_ptr<TCrystal> P1Crystal(int n) {
  LoadAtomDataFile();
  auto c = std::make_unique<TCrystal>();
  c->mBasisAtoms.assign(static_cast<std::size_t>(n), TAtom());
  for (int i = 0; i < n; ++i) c->mBasisAtoms[static_cast<std::size_t>(i)].x = 0.04f * static_cast<float>(i);
  c->mNumBasisAtoms = n;
  c->ApplySymmops();
  return c;
}

}  // namespace

// 21 generated atoms: the first page lists 1 to 20, next shows atom 21 alone and is then
// disabled, previous returns to the first page.
TEST(CrystalDialogs, AtomListingPages) {
  InstallCrystalWindowHooks();
  auto c = P1Crystal(21);
  ASSERT_EQ(c->mNumAtoms, 21);
  std::vector<std::vector<std::string>> firstColumns;
  TAtomDialog* dialog = nullptr;
  auto column = [&] {
    std::vector<std::string> numbers;
    for (const auto& row : dialog->ShownRows()) numbers.push_back(row[0]);
    firstColumns.push_back(numbers);
  };
  bool nextAfter = true, previousAfter = false;
  TDialogScript script({[&](platform::TPlatformWindow& w) {
    column();
    w.ClickControl(QrvsId(11));
    column();
    nextAfter = w.IsControlEnabled(QrvsId(11));
    w.ClickControl(QrvsId(10));
    column();
    previousAfter = w.IsControlEnabled(QrvsId(10));
    ClickOK(w);
  }});
  dialog = new TAtomDialog(*c);
  std::unique_ptr<TAtomDialog> owned(dialog);
  EXPECT_EQ(dialog->ShownRows().size(), 20u);
  EXPECT_EQ(dialog->ShownRows()[1][2], "Cu");
  EXPECT_EQ(dialog->ShownRows()[1][3], "0.04000");
  EXPECT_EQ(dialog->ShownRows()[1][6], "0.500");
  // The rows are drawn as text into the list area.
  dialog->Draw();
  platform::TPlatformWindow& window = *dialog->PlatformWindow();
  const platform::Rect area = window.ControlBounds(QrvsId(100));
  int dark = 0;
  for (int v = area.top + 2; v < area.bottom - 2; ++v)
    for (int h = area.left + 2; h < area.right - 2; ++h) dark += window.Port().GetPixel({h, v}).red < 20000;
  EXPECT_GT(dark, 500);
  EXPECT_EQ(dialog->DoModal(), 1);
  ASSERT_EQ(firstColumns.size(), 3u);
  EXPECT_EQ(firstColumns[0].front(), "1");
  EXPECT_EQ(firstColumns[0].back(), "20");
  EXPECT_EQ(firstColumns[1], std::vector<std::string>{"21"});
  EXPECT_EQ(firstColumns[2].size(), 20u);
  EXPECT_FALSE(nextAfter);
  EXPECT_FALSE(previousAfter);
}

// The operator editor on Fm-3m: go to page 3 of 192 operators, edit one, delete a range; Cancel
// leaves every operator of the crystal as it was, OK gives it the edits and new atoms.
TEST(CrystalDialogs, OperatorEditorCancelKeepsAllAndOkCommits) {
  InstallCrystalWindowHooks();
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    TCrystal c(static_cast<TObjectWindow*>(nullptr));
    ASSERT_EQ(c.mNumSymops, 192);
    const auto texts = c.mSymopText;
    c.mModified = 0;
    std::string pageFirstNumber;
    TDialogScript script({
        [&](platform::TPlatformWindow& w) {
          w.ClickControl(QrvsId(66));  // go to page: answered below
          pageFirstNumber = TextOf(w, 4);
          w.SetControlText(QrvsId(5), "x,y,z+1/2");  // operator 61 becomes a pure translation
          w.ClickControl(QrvsId(67));                // delete: answered below
          if (ok)
            ClickOK(w);
          else
            ClickCancel(w);
        },
        [](platform::TPlatformWindow& w) {  // "Display Which Page : "
          w.SetControlText(QrvsId(3), "3");
          ClickOK(w);
        },
        [](platform::TPlatformWindow& w) {  // delete operators 62 to 64
          EXPECT_EQ(TextOf(w, 3), "Delete Symmetry Operator(s):");
          w.SetControlText(QrvsId(5), "62");
          w.SetControlText(QrvsId(6), "64");
          ClickOK(w);
        },
    });
    c.DisplaySymmetryOperators();
    EXPECT_EQ(script.StepsTaken(), 3u);
    EXPECT_EQ(pageFirstNumber, "61");
    if (!ok) {
      EXPECT_EQ(c.mNumSymops, 192);
      EXPECT_EQ(c.mSymopText, texts);
      EXPECT_EQ(c.mModified, 0);
      continue;
    }
    EXPECT_EQ(c.mNumSymops, 189);
    EXPECT_STREQ(c.mSymopText[60].data(), "x,y,z+1/2");
    EXPECT_STREQ(c.mSymopText[61].data(), texts[64].data());
    EXPECT_EQ(c.mModified, 1);
    // x,y,z+1/2 with the Fm-3m centring makes copper body-centred too: more atoms per cell.
    EXPECT_GT(c.mNumAtoms, 4);
  }
}

// An operator text that is none keeps the editor open on OK with a message.
TEST(CrystalDialogs, OperatorEditorRefusesABadText) {
  InstallCrystalWindowHooks();
  TCrystal c(static_cast<TObjectWindow*>(nullptr));
  const auto texts = c.mSymopText;
  TDialogScript script({
      [](platform::TPlatformWindow& w) {
        w.SetControlText(QrvsId(7), "x,y,w");
        ClickOK(w);
      },
      [](platform::TPlatformWindow& w) { ClickCancel(w); },
  });
  c.DisplaySymmetryOperators();
  EXPECT_EQ(script.StepsTaken(), 2u);
  ASSERT_EQ(script.alerts.size(), 1u);
  EXPECT_NE(script.alerts[0].find("Symmetry operator 2"), std::string::npos);
  EXPECT_EQ(c.mSymopText, texts);
}

// The basis editor: delete atoms 2 to 4 of 6, type 0.33333 into the first row; OK gives the
// crystal atoms 1, 5, 6 with x = 1/3 for the first; Cancel leaves the basis as it was.
TEST(CrystalDialogs, BasisEditorDeletesSnapsAndCancels) {
  InstallCrystalWindowHooks();
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    auto c = P1Crystal(6);
    const float x5 = c->mBasisAtoms[4].x, x6 = c->mBasisAtoms[5].x;
    TDialogScript script({
        [&](platform::TPlatformWindow& w) {
          EXPECT_EQ(TextOf(w, 10), "1");
          EXPECT_EQ(TextOf(w, 11), "Cu");
          EXPECT_EQ(TextOf(w, 10 + 7 * 5), "6");
          EXPECT_EQ(TextOf(w, 10 + 7 * 6), "");
          w.ClickControl(QrvsId(118));
          EXPECT_EQ(TextOf(w, 10 + 7 * 3), "");  // three rows left
          w.SetControlText(QrvsId(12), "0.33333");
          if (ok)
            ClickOK(w);
          else
            ClickCancel(w);
        },
        [](platform::TPlatformWindow& w) {
          EXPECT_EQ(TextOf(w, 3), "Delete Atom(s) # :");
          w.SetControlText(QrvsId(5), "2");
          w.SetControlText(QrvsId(6), "4");
          ClickOK(w);
        },
    });
    c->DisplayBasis();
    if (!ok) {
      EXPECT_EQ(c->mNumBasisAtoms, 6);
      continue;
    }
    ASSERT_EQ(c->mNumBasisAtoms, 3);
    EXPECT_EQ(c->mBasisAtoms[0].x, 1.0f / 3.0f);
    EXPECT_EQ(c->mBasisAtoms[1].x, x5);
    EXPECT_EQ(c->mBasisAtoms[2].x, x6);
    EXPECT_EQ(c->mNumAtoms, 3);
  }
}

// A coordinate that is not a number keeps the editor open on OK, naming row and column; once
// mended, OK stores it.
TEST(CrystalDialogs, BasisEditorNamesTheBadField) {
  InstallCrystalWindowHooks();
  auto c = P1Crystal(2);
  int focused = 0;
  TDialogScript script({
      [](platform::TPlatformWindow& w) {
        w.SetControlText(QrvsId(11 + 7 + 3), "half");  // row 2, z
        ClickOK(w);
      },
      [&](platform::TPlatformWindow& w) {
        focused = w.FocusedControl();
        w.SetControlText(QrvsId(11 + 7 + 3), "0.5");
        ClickOK(w);
      },
  });
  c->DisplayBasis();
  ASSERT_EQ(script.alerts.size(), 1u);
  EXPECT_EQ(script.alerts[0], "\"half\" is not a number");
  EXPECT_EQ(focused, 21);
  EXPECT_EQ(c->mBasisAtoms[1].z, 0.5f);
}

// The range to delete typed as no whole number (a decimal comma, a word after it, nothing): OK
// says so and the range window stays, its field's text selected and kept as typed; the range
// then typed in full deletes atoms 2 to 3 of 4.
TEST(CrystalDialogs, BasisDeletionRangeThatIsNoWholeNumberKeepsTheRangeWindow) {
  InstallCrystalWindowHooks();
  struct Case {
    int field;
    const char* typed;
    const char* refusal;
  };
  for (const Case k :
       {Case{5, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
        Case{5, "", "The range needs a whole number in its first field"},
        Case{5, "2.5", "The range needs a whole number in its first field"}, Case{6, "3 x", "\"3 x\" is not a number"},
        Case{6, "1e30", "The last number of the range is not a whole number"}}) {
    SCOPED_TRACE(k.typed);
    auto c = P1Crystal(4);
    const float x4 = c->mBasisAtoms[3].x;
    std::string kept;
    TDialogScript script({
        [](platform::TPlatformWindow& w) {
          w.ClickControl(QrvsId(118));  // delete: answered below
          ClickOK(w);
        },
        [&](platform::TPlatformWindow& w) {
          w.SetControlText(QrvsId(5), "2");
          w.SetControlText(QrvsId(6), "3");
          w.SetControlText(QrvsId(k.field), k.typed);
          ClickOK(w);
        },
        [&](platform::TPlatformWindow& w) {  // the same window again
          EXPECT_EQ(TextOf(w, 3), "Delete Atom(s) # :");
          kept = TextOf(w, k.field);
          EXPECT_EQ(w.FocusedControl(), k.field);
          w.SetControlText(QrvsId(k.field), k.field == 5 ? "2" : "3");
          ClickOK(w);
        },
    });
    c->DisplayBasis();
    EXPECT_EQ(script.StepsTaken(), 3u);
    EXPECT_EQ(script.alerts, std::vector<std::string>{k.refusal});
    EXPECT_EQ(kept, k.typed);
    ASSERT_EQ(c->mNumBasisAtoms, 2);
    EXPECT_EQ(c->mBasisAtoms[1].x, x4);
  }
}

// A duplicate basis atom asks through the site alert: OK and No go on checking, Cancel stops the
// checks.
TEST(CrystalDialogs, DuplicateSiteAlert) {
  InstallCrystalWindowHooks();
  struct Case {
    int button;
    bool checksGoOn;
  };
  for (const Case k : {Case{1000, true}, Case{1002, true}, Case{1001, false}}) {
    SCOPED_TRACE(k.button);
    std::string shown;
    TDialogScript script({[&](platform::TPlatformWindow& w) {
      shown = TextOf(w, 4);
      w.ClickControl(QrvsId(k.button));
    }});
    gTestMultipleSite = true;
    auto c = P1Crystal(2);
    c->mBasisAtoms[1].x = c->mBasisAtoms[0].x;  // the same site twice
    c->ApplySymmops();
    EXPECT_EQ(script.layouts, std::vector<std::string>{"AlertMultipleSite"});
    EXPECT_NE(shown.find("Atom number 2 in the basis"), std::string::npos) << shown;
    EXPECT_EQ(gTestMultipleSite, k.checksGoOn);
  }
  gTestMultipleSite = true;
}
