#pragma once
// "Residual Images": the residual image of every simulated image side by side, one row per
// thickness and one column per defocus (one column for exit waves), each colour-coded (black
// within the noise, red to blue beyond it) and sheared for an oblique cell, with a one-pixel gap
// around the tiles. A grid larger than the screen is scaled down. A double-click on a residual
// opens a copy of it in an image window of its own. The display owns its images.

#include <memory>
#include <vector>

#include "app/ui/TWindow.h"
#include "refinement/ResidualPicture.h"

class TImage;

class TResidualImageDisplay : public TWindow {
public:
  TResidualImageDisplay(long imageWidth, long imageHeight, float gamma, long columns, long rows);
  ~TResidualImageDisplay() override;

  // Places the next residual in the grid (defocus running fastest) and takes it.
  bool AddImageToDisplay(std::unique_ptr<TImage> residual);
  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // A double-click on a tile opens a copy of its image; anything else does nothing.
  void DoPointerTool(platform::Point where, bool doubleClick);

  bool Valid() const { return mValid; }
  long Images() const { return static_cast<long>(mTiles.size()); }
  platform::Rect TileRect(long n) const;
  const TResidualPicture& Picture(long n) const { return mTiles[std::size_t(n)].picture; }

private:
  struct TTile {
    std::unique_ptr<TImage> image;
    TResidualPicture picture;
  };
  void DrawTile(long n);

  long mWindowWidth = 0, mWindowHeight = 0, mTileWidth = 0, mTileHeight = 0;
  float mGamma;
  long mColumns, mRows;
  std::vector<TTile> mTiles;
  bool mValid = false;
};

// The display of the last comparison with residual images, or null.
extern TResidualImageDisplay* gResidualImageDisplay;
