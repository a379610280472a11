/*
 * Shows the state of a running refinement in a modeless window: the two images, the energy as text
 * and as a plot, a live model of the atoms and, on request, a movie of the window itself. The run
 * calls in with new values, and each call draws at once. StartCrystalView comes before ShowCrystal
 * and StartMovie before AddMovieFrame; without the start, the later call does nothing. Finish
 * writes the result text and hands the window over to its two buttons.
 */
#include "refinement/ui/TStructureProgressWindow.h"

#include "app/UserMessages.h"
#include "crystal/ui/CCrystal.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/TSpecimen.h"
#include "picturefiles/ui/MovieFiles.h"
#include "refinement/TRelaxationParamRecord.h"
#include "image/TImage.h"
#include "image/ui/DisplayImageInWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "app/StopRequests.h"

#include <algorithm>
#include <cstdio>

using platform::QrvsId;

TStructureProgressWindow::TStructureProgressWindow(const char* windowName, int energyItem)
    : TNibDialog("Quantitative", windowName, nullptr, TDialogModality::kModeless), mEnergyItem(energyItem) {
  // '.' stops the run while it computes.
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTakesKeysWhileBusy(true);
  // Both buttons stay off while the run goes on; Finish turns them on again.
  DisableControlByID(QrvsId(14));
  DisableControlByID(QrvsId(15));
}

// The body runs before the members are destroyed, so a movie still being recorded is closed while
// its record exists.
TStructureProgressWindow::~TStructureProgressWindow() { EndMovie(); }

void TStructureProgressWindow::StartCrystalView(const TSpecimen* specimen, const std::vector<TRefinementStep>* marked) {
  // The view goes first because it was built on a raw pointer to mViewSpecimen. Dropping both also
  // means that an early return below leaves no view, which turns ShowCrystal off.
  mCrystal.reset();
  mViewSpecimen.reset();
  if (PlatformWindow() == nullptr || specimen == nullptr || !PlatformWindow()->HasControl(QrvsId(12))) return;
  // A copy, so that ShowCrystal can replace the atoms without touching the caller's specimen.
  mViewSpecimen = std::make_unique<TSpecimen>(specimen);
  // A negative count becomes 0 before the cast, which would otherwise make it huge, and the list
  // size is the upper limit: 8 cell atoms in a list of 27 keep the first 8, a count of 30 keeps
  // 27.
  const std::size_t count =
      std::min(std::size_t(std::max(mViewSpecimen->mNumCellAtoms, 0)), mViewSpecimen->mGeneratedAtoms.size());
  mStyles.assign(mViewSpecimen->mGeneratedAtoms.begin(), mViewSpecimen->mGeneratedAtoms.begin() + long(count));
  mCrystal = std::make_unique<CCrystal>(this, PlatformWindow()->ControlBounds(QrvsId(12)), mViewSpecimen.get());
  if (marked != nullptr && !marked->empty()) mCrystal->UseRefinementList(*marked);
}

void TStructureProgressWindow::ShowCrystal(std::span<const TPotentialAtom> atoms) {
  if (!mCrystal) return;
  std::vector<TAtom> moved;
  moved.reserve(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const TPotentialAtom& a = atoms[i];
    // The atom of the same index when it is of the same element, else the first of its element.
    const TAtom* style = i < mStyles.size() && mStyles[i].atomicNumber == a.atomicNumber ? &mStyles[i] : nullptr;
    // Runs only when the atom of the same index did not fit, and stops at the first match. With
    // styles Sr, Ti, O, an O atom at index 1 takes style 2.
    for (std::size_t k = 0; style == nullptr && k < mStyles.size(); ++k)
      if (mStyles[k].atomicNumber == a.atomicNumber) style = &mStyles[k];
    TAtom atom = style != nullptr ? *style : TAtom();
    // No saved atom has this element, so a default atom is set up from the atomic number alone.
    if (style == nullptr) atom.SetElement(a.atomicNumber);
    atom.x = float(a.x);
    atom.y = float(a.y);
    atom.z = float(a.z);
    atom.debyeWaller = a.thermal;
    atom.occupancy = a.occupancy;
    moved.push_back(atom);
  }
  // The new list replaces the old one whole and may differ in length, so both counts are set with
  // it.
  mViewSpecimen->mGeneratedAtoms = std::move(moved);
  mViewSpecimen->mNumCellAtoms = mViewSpecimen->mNumAtoms = std::int32_t(atoms.size());
  mCrystal->RedisplayShiftedAtoms();
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->Port().FrameRect(PlatformWindow()->ControlBounds(QrvsId(12)));
  PlatformWindow()->Port().Flush();
}

void TStructureProgressWindow::StartPlot(float energy) {
  if (PlatformWindow() == nullptr) return;
  mPlot.Start(PlatformWindow()->Port(), PlatformWindow()->ControlBounds(QrvsId(4)), energy);
  PlatformWindow()->Port().Flush();
}

void TStructureProgressWindow::PlotEnergy(float energy) {
  if (PlatformWindow() == nullptr) return;
  mPlot.Add(PlatformWindow()->Port(), energy);
  PlatformWindow()->Port().Flush();
}

bool TStructureProgressWindow::StartMovie(const std::string& name) {
  if (PlatformWindow() == nullptr) return false;
  mMovie = std::make_unique<MyMovieRecord>();
  if (!CreateNewMovie(name.c_str(), mMovie.get())) {
    mMovie.reset();
    return false;
  }
  const platform::Rect bounds = PlatformWindow()->Port().Bounds();
  mMovie->frameRect = platform::MakeRect(0, 0, bounds.Width(), bounds.Height());
  // The later calls test mRecording before they use mMovie, so it becomes true only when the
  // tracks are open and the first frame is in.
  mRecording = OpenVideoTracks(mMovie.get()) && AddWindowToMovie(mMovie.get(), this);
  if (!mRecording) mMovie.reset();
  mLastFrame = std::chrono::steady_clock::now();
  return mRecording;
}

void TStructureProgressWindow::AddMovieFrame(bool force) {
  if (!mRecording) return;
  const auto now = std::chrono::steady_clock::now();
  // The limit itself still counts as too early: with 2 seconds, a call after 1.9 returns and one
  // after 2.1 records.
  if (!force && now - mLastFrame <= std::chrono::seconds(gTimeBetweenFrames)) return;
  mLastFrame = now;
  if (!AddWindowToMovie(mMovie.get(), this)) {
    mRecording = false;
    mMovie.reset();
  }
}

void TStructureProgressWindow::EndMovie() {
  if (!mRecording) return;
  // Cleared first, so a second call, such as the one from the destructor, returns at once.
  mRecording = false;
  CloseVideoTracks(mMovie.get());
  CloseMovie(mMovie.get());
  mMovie.reset();
}

void TStructureProgressWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (key.text == "." || key.charCode == '.') RequestStop();
}

void TStructureProgressWindow::ShowImages(const TImage* calculated, const TImage* experimental) {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  for (const auto& [image, item] : {std::pair{calculated, 2}, std::pair{experimental, 3}}) {
    const platform::Rect frame = PlatformWindow()->ControlBounds(QrvsId(item));
    if (image != nullptr && image->mWidth > 0 && image->mHeight > 0) {
      // One pixel is left free on each side for the frame drawn below, which a null or empty image
      // gets too.
      const platform::Rect inside{frame.top + 1, frame.left + 1, frame.bottom - 1, frame.right - 1};
      DisplayImageInWindow(const_cast<TImage*>(image), this, inside, true);
    }
    port.FrameRect(frame);
  }
  port.Flush();
}

void TStructureProgressWindow::ShowEnergy(float energy) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(energy));
  ShowEnergyText(text);
}

void TStructureProgressWindow::ShowEnergyText(const std::string& text) { SetDialogItemText(mEnergyItem, text); }

void TStructureProgressWindow::Finish(bool aborted) {
  SetDialogItemText(10, aborted ? "Canceled !" : "Finished !");
  SetDialogItemText(11, "");
  EnableControlByID(QrvsId(14));
  EnableControlByID(QrvsId(15));
}
