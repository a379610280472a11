#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "app/TObjectInfo.h"
#include "app/TObjectWindow.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// RotatedVector position [Å] of a fractional vector: the 3x3 block of the view matrix applied to
// it.
TVector RotatedVector(const TCrystal& c, float x, float y, float z) {
  const auto& v = c.mViewMatrix.m;
  return TVector(v[0][0] * x + v[0][1] * y + v[0][2] * z, v[1][0] * x + v[1][1] * y + v[1][2] * z,
                 v[2][0] * x + v[2][1] * y + v[2][2] * z, 0);
}

// A 4 Å cube in P1 with one copper atom at the origin, shown in a 512 × 512 view.
void MakeCopperCube(TCrystal& c) {
  SetCell(c, 4, 4, 4, 90, 90, 90);
  for (TAtom& atom : c.mBasisAtoms) atom.radius = 1.32f;
  ASSERT_TRUE(c.ApplySymmops());
  c.mViewWidth = c.mViewHeight = 512;
  c.mViewRect = platform::MakeRect(0, 0, 512, 512);
  ASSERT_TRUE(c.CreateView(1, 1, 1));
}

}  // namespace

// gemmi's UnitCell.orth (tests/data/crystal/triclinic_orth.txt, tools/make_crystal_fixtures.py)
// maps fractional to Cartesian coordinates with a along x and b in the x-y plane, as Tᵀ does.
TEST(CrystalView, TheFractionalToCartesianMatrixIsGemmisOrthogonalisation) {
  std::ifstream file(std::string(QRVS_TEST_DATA_DIR) + "/crystal/triclinic_orth.txt");
  ASSERT_TRUE(file);
  std::string line;
  while (file.peek() == '#') std::getline(file, line);
  float cell[6];
  for (float& v : cell) file >> v;
  double orth[3][3];
  for (auto& row : orth)
    for (double& v : row) file >> v;
  ASSERT_TRUE(file);
  TCrystal c;
  SetCell(c, cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  c.SetTMatrix();
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col)
      EXPECT_NEAR(c.mTMatrix.m[col][r], orth[r][col], 2e-5 * 8) << r << "," << col;
}

// Along each zone the zone points out of the screen (+z) and the rotation is proper; the cell
// axes land where the in-plane rule puts them.
TEST(CrystalView, ZoneAxesPointOutOfTheScreen) {
  struct Case {
    TVector zone;
    TVector a, b, c;  // expected rotated directions (unit vectors, 0 where not checked by sign)
  };
  const float s3 = 1 / std::sqrt(3.0f), s23 = std::sqrt(2 / 3.0f), s2 = 1 / std::sqrt(2.0f);
  const Case cases[] = {
      {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
      // a along +x, 35.3° out of the screen; b up and left, c down and left.
      {{1, 1, 1, 0}, {s23, 0, s3, 0}, {-s23 / 2, s2, s3, 0}, {-s23 / 2, -s2, s3, 0}},
      // a onto -x (its projection lies above the x axis before the in-plane turn), c onto -y.
      {{1, -1, 0, 0}, {-s2, 0, s2, 0}, {-s2, 0, -s2, 0}, {0, -1, 0, 0}},
      // Seen from the front: turned over about the x axis.
      {{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.zone.x) + " " + std::to_string(k.zone.y) + " " +
                 std::to_string(k.zone.z));
    TCrystal c;
    MakeCopperCube(c);
    c.SetTransformationMatrix(k.zone);
    const TVector zone = RotatedVector(c, k.zone.x, k.zone.y, k.zone.z);
    EXPECT_NEAR(zone.z, zone.length(), 1e-4f);
    const TVector axes[3] = {RotatedVector(c, 1, 0, 0), RotatedVector(c, 0, 1, 0),
                             RotatedVector(c, 0, 0, 1)};
    const TVector expected[3] = {k.a, k.b, k.c};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(axes[i].x / 4, expected[i].x, 1e-4f) << "axis " << i;
      EXPECT_NEAR(axes[i].y / 4, expected[i].y, 1e-4f) << "axis " << i;
      EXPECT_NEAR(axes[i].z / 4, expected[i].z, 1e-4f) << "axis " << i;
    }
    // A proper rotation: the rotated a, b, c stay a right-handed set.
    EXPECT_GT((axes[0] * axes[1]) ^ axes[2], 0.0f);
  }
}

// One copper atom of Fm-3m fills the cell with 4 atoms; the corner atom shows at 8 corners and
// each face-centred one on 2 faces: 14 screen atoms. The cube fills 60 % of the view's smaller
// side, centred.
TEST(CrystalView, TheNewDocumentsCrystalIsCopperInFm3m) {
  struct TWindow : TObjectWindow {
    platform::Rect PortBounds() const override { return platform::MakeRect(10, 20, 410, 320); }
    void ObjectRenamed(TObject&, std::string_view) override {}
    void DetachAndClose(TObject&) override {}
    void ObjectDestroyed(TObject&) override {}
  } window;
  TCapturedMessages captured;
  TCrystal c(&window);
  EXPECT_EQ(c.mSpaceGroup, 225);
  EXPECT_EQ(c.mNumSymops, 192);
  EXPECT_EQ(c.mNumAtoms, 4);
  EXPECT_EQ(c.mNumScreenAtoms, 14);
  EXPECT_EQ(c.mViewWidth, 400);
  EXPECT_EQ(c.mViewHeight, 300);
  EXPECT_EQ(c.GetObjectInfoText(), "Crystal  Zone = [0,0,1]");
  // 4 Å across 60 % of 300 pixels.
  EXPECT_NEAR(4.0f / c.mAngstromPerPixel, 180.0f, 1e-3f);
  const platform::Point centre = c.VectorToPoint(TVector(0.5f, 0.5f, 0.5f, 0));
  EXPECT_EQ(centre.h, 10 + 200);
  EXPECT_EQ(centre.v, 20 + 150);
  // Back to front.
  for (int i = 1; i < c.mNumScreenAtoms; ++i)
    EXPECT_LE(c.mScreenAtoms[i - 1].screenDepth, c.mScreenAtoms[i].screenDepth);
  EXPECT_TRUE(captured.messages.empty());
}

TEST(CrystalView, AtomsOnTheLowerFacesAreRepeatedOnTheUpperOnes) {
  struct Case {
    float x, y, z;
    int counted, shown;
  };
  // An atom within 0.001 of a face is counted for an image in CreateView, but only one within
  // 1e-5 gets one.
  const Case cases[] = {{0, 0, 0, 8, 8}, {0, 0.5f, 0.5f, 2, 2}, {0.0005f, 0.5f, 0.5f, 2, 1},
                        {0.5f, 0.5f, 0.5f, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    TCrystal c;
    SetBasis(c, {MakeAtom(29, k.x, k.y, k.z)});
    MakeCopperCube(c);
    EXPECT_EQ(c.mNumAtoms + c.CalculateNumFaceAtoms(), k.counted);
    EXPECT_EQ(static_cast<int>(c.mScreenAtoms.size()), k.counted);
    c.SetTransformationMatrix(c.mZoneAxis);
    c.CreateUnitCellViewAtoms();
    EXPECT_EQ(c.mNumScreenAtoms, k.shown);
  }
  // A block of 2 × 1 × 1 cells shows the corner atom at its 12 corners and edges' ends.
  TCrystal c;
  MakeCopperCube(c);
  ASSERT_TRUE(c.CreateView(2, 1, 1));
  c.SetTransformationMatrix(c.mZoneAxis);
  c.CreateUnitCellViewAtoms();
  EXPECT_EQ(c.mNumScreenAtoms, 12);
}

TEST(CrystalView, ViewsBeyondTheLimitsAreRefusedAndTheOldViewKept) {
  TCapturedMessages captured;
  TCrystal c;
  MakeCopperCube(c);
  c.SetTransformationMatrix(c.mZoneAxis);
  c.CreateUnitCellViewAtoms();
  ASSERT_EQ(c.mNumScreenAtoms, 8);
  struct Case {
    short nu, nv, nw;
  };
  for (const Case& k : {Case{0, 1, 1}, Case{-1, 2, 2}, Case{200, 200, 1}}) {
    EXPECT_FALSE(c.CreateView(k.nu, k.nv, k.nw));
    EXPECT_EQ(c.mCellsU, 1);
    EXPECT_EQ(c.mNumScreenAtoms, 8);
  }
  EXPECT_EQ(captured.messages.size(), 3u);

  // 32767 cells of 600 atoms would need 19.7 million screen atoms.
  TCrystal big;
  std::vector<TAtom> atoms;
  for (int i = 0; i < 600; ++i)
    atoms.push_back(MakeAtom(6, 0.1f + (i % 30) / 40.0f, 0.1f + (i / 30) / 25.0f, 0.4f));
  SetBasis(big, atoms);
  SetCell(big, 100, 100, 100, 90, 90, 90);
  ASSERT_TRUE(big.ApplySymmops());
  ASSERT_EQ(big.mNumAtoms, 600);
  EXPECT_FALSE(big.CreateView(32767, 1, 1));
  EXPECT_TRUE(big.mScreenAtoms.empty());
}

TEST(CrystalView, FitCentreMagnificationAndPan) {
  TCrystal c;
  MakeCopperCube(c);
  c.SetTransformationMatrix(c.mZoneAxis);
  c.CreateUnitCellViewAtoms();
  const float app = c.mAngstromPerPixel;
  EXPECT_NEAR(4.0f / app, 0.6f * 512, 1e-3f);
  EXPECT_EQ(c.mCenterH, 256 - 154);  // near(256 - 4 Å · 0.5 · 76.8 px/Å)
  EXPECT_EQ(c.mCenterV, 256 - 154);

  c.ChangeMagnification(2);
  EXPECT_FLOAT_EQ(c.mAngstromPerPixel, app / 2);
  EXPECT_FLOAT_EQ(c.mMagnification, 2);
  EXPECT_EQ(c.VectorToPoint(TVector(0.5f, 0.5f, 0.5f, 0)), (platform::Point{256, 256}));

  // A pan moves the picture and survives re-fitting; ResetView forgets it.
  c.Shift(10, 4);
  EXPECT_EQ(c.VectorToPoint(TVector(0.5f, 0.5f, 0.5f, 0)), (platform::Point{266, 260}));
  c.SetScale();
  EXPECT_EQ(c.VectorToPoint(TVector(0.5f, 0.5f, 0.5f, 0)), (platform::Point{266, 260}));
  c.ResetView();
  c.SetScale();
  EXPECT_EQ(c.VectorToPoint(TVector(0.5f, 0.5f, 0.5f, 0)), (platform::Point{256, 256}));

  // An equal fraction changes nothing; another one re-fits.
  c.SetPercentWindowSize(0.6f);
  EXPECT_FLOAT_EQ(c.mAngstromPerPixel, app / 2);
  c.SetPercentWindowSize(0.3f);
  EXPECT_NEAR(4.0f / c.mAngstromPerPixel, 0.3f * 512 * 2, 1e-2f);
  // Factors that are not positive are ignored.
  const float before = c.mAngstromPerPixel;
  c.ChangeMagnification(0);
  c.ChangeMagnification(-1);
  EXPECT_EQ(c.mAngstromPerPixel, before);
}

// Perspective enlarges atoms in front of the block's centre plane and shrinks those behind; a
// later reprojection keeps it.
TEST(CrystalView, PerspectiveSurvivesTheReprojection) {
  TCrystal c;
  MakeCopperCube(c);
  c.mPerspectiveDistance = 40;
  c.SetTransformationMatrix(c.mZoneAxis);
  c.CreateUnitCellViewAtoms();
  ASSERT_EQ(c.mNumScreenAtoms, 8);
  const SAtom& back = c.mScreenAtoms[0];
  const SAtom& front = c.mScreenAtoms[7];
  EXPECT_LT(back.screenDepth, 0);
  EXPECT_GT(front.screenDepth, 0);
  EXPECT_GT(front.pixelRadius, back.pixelRadius);
  std::vector<SAtom> before(c.mScreenAtoms.begin(), c.mScreenAtoms.begin() + 8);
  c.UpdateViewAtoms();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(c.mScreenAtoms[i].screenH, before[i].screenH);
    EXPECT_EQ(c.mScreenAtoms[i].screenV, before[i].screenV);
    EXPECT_EQ(c.mScreenAtoms[i].pixelRadius, before[i].pixelRadius);
  }
}

TEST(CrystalView, RotationStepsAndTheirTitle) {
  TCrystal c;
  MakeCopperCube(c);
  c.SetTransformationMatrix(c.mZoneAxis);
  c.CreateUnitCellViewAtoms();
  c.mInfo->mInfoKind = 2;
  c.Rotate(4, 0, false);
  const TMatrix y3 = RotationMatrix(TypeRotAxis::kYAxis, DegreeToRad(3.0f));
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col)
      EXPECT_NEAR(c.mDisplayRotation.m[r][col], y3.m[r][col], 1e-6f);
  EXPECT_EQ(c.GetObjectInfoText(), "Crystal [uvw] = [-0.2,0.0,4.0]");
  c.Rotate(4, 0, true);
  const TMatrix z3 = y3 * RotationMatrix(TypeRotAxis::kZAxis, DegreeToRad(3.0f));
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col)
      EXPECT_NEAR(c.mDisplayRotation.m[r][col], z3.m[r][col], 1e-6f);
}

TEST(CrystalView, CrossSectionBoxOfTheCubeAlong001) {
  TCrystal c;
  MakeCopperCube(c);
  c.SetFieldOfViewAxes(TVector(0, 0, 1, 0), TMatrix(1.0f));
  EXPECT_FLOAT_EQ(c.mXSectionThickness, 4);
  const float expected[6] = {-1, -11, -1, 21, 11, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.mXSectionCellRange[i], expected[i]) << i;
}
