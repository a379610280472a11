#pragma once
// The window that chooses what a structure refinement moves and compares ("Quantitative" /
// "MovableAtoms"): the experimental image (pane 3) with the comparison area framed in red, and
// the specimen's cell as a compact crystal view (pane 4). Eleven tools (buttons 5 to 15): pointer,
// select, rotate, inquire, magnify, distance, angle, add atom, remove atom, move and enlarge.
// Buttons set or reset the comparison area (17, 18), mark the atoms of the model selection alone
// or as a group (19, 20), mark the atoms inside the comparison area (21), unmark all (22), reset
// or choose the viewing direction (23, 24 with fields 25 to 27) and set the list (34); check box
// 35 refines symmetry-independent atoms, 40 groups atoms that overlap in projection. OK stores the
// comparison area and builds the refinement list from the marks.

#include <memory>

#include "app/ui/TNibDialog.h"
#include "numeric/FRect.h"
#include "refinement/ui/RefinementToolIcons.h"

class CCrystal;
class CSelection;
class TImage;
class TSpecimen;

class TRefinementWindow : public TNibDialog {
public:
  // The view shows `specimen` (null: an empty model pane).
  explicit TRefinementWindow(TSpecimen* specimen);
  ~TRefinementWindow() override;

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // The current tool's cursor over the model, and over the image for the select, magnify and
  // move tools; the arrow elsewhere.
  void DoMouseMoved(platform::Point where) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  void Draw() override;

  int CurrentTool() const { return mTool; }
  const FRect& ComparisonArea() const { return mArea; }
  CCrystal* Crystal() const { return mCrystal.get(); }
  // The image drawn in the image pane, in window coordinates (empty without an image).
  platform::Rect DisplayedImageRect() const { return mImageRect; }
  // Sets the image selection (window coordinates), as the select tool leaves it.
  void SetImageSelection(const platform::Rect& r);
  void SetModelSelection(const platform::Rect& r);
  const CSelection* ModelSelection() const { return mModelSelection.get(); }
  const CSelection* ImageSelection() const { return mImageSelection.get(); }
  // The magnify tool on the image: in by 1.1 (2 with Shift), out with Option; the image's centre
  // moves away from the pane's centre by the same factor.
  void MagnifyImage(bool shift, bool option);
  float ImageZoom() const { return mImageZoom; }

private:
  // The tool's command or a click on its icon: the old icon plotted normally, then SelectTool;
  // nothing when the tool is current already.
  void ChooseTool(int tool);
  // The icon inverted and framed, the tool current, its help text in the info pane.
  void SelectTool(int tool);
  void PlotToolIcon(int tool, bool inverted);
  void WriteInfo(const std::string& text);
  void DrawExperimentalImage();
  void DoMouseDownInModel(const platform::TMouseEvent& event);
  void DoMouseDownInImage(const platform::TMouseEvent& event);
  // Asks before a change that empties an existing list; false when cancelled (the marks and the
  // list then stay), true after unmarking everything or when there was no list.
  bool StartOver();
  void DeleteModelSelection();
  // The marks into gRefinementList when it is empty, else the list into the marks.
  void TakeList();

  TImage* mImage;
  std::unique_ptr<CCrystal> mCrystal;
  int mTool = 0;
  TRefinementToolIcons mIcons;
  FRect mArea;
  std::unique_ptr<CSelection> mImageSelection, mModelSelection;
  platform::Rect mImageRect;
  float mImageZoom = 1;
  double mImageOffsetH = 0, mImageOffsetV = 0;  // of the image's centre from the pane's
};

// Makes the window on the document's specimen, runs it and deletes it.
void SetActiveAreaAndAtoms();
