// The matrix/precipitate relations: copper with iron in the Kurdjumov-Sachs relation ((111) of
// the copper parallel to (011) of the iron, [-1 0 1] parallel to [-1 -1 1]), the viewing frame,
// and the refusals of relations and zone axes that cannot hold.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/CellGeometry.h"
#include "builder/MatrixPrecipitateEdit.h"
#include "builder/MatrixPrecipitateStruct.h"
#include "builder/OrientationRelation.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

void DefineCubic(TCapturedState& s, TCrystalId id, float a) {
  s.state.Slot(id).xtal = Cell(a, a, a, 90, 90, 90);
  ASSERT_TRUE(s.state.SetCellMatrices(id));
}

TVector MatTimes(const TMatrix& m, const TVector& v) {
  TVector out;
  builder::MultiplyMatrixVector(m, v, out);
  return out;
}

TVector RowTimes(const TVector& v, const TMatrix& m) {
  TMatrix t;
  TransposeMatrix(m, t);
  return MatTimes(t, v);
}

TVector UnitOf(TVector v) {
  EXPECT_TRUE(NormalizeVector(v));
  return v;
}

void ExpectParallelUnits(const TVector& a, const TVector& b, const char* what) {
  const TVector ua = UnitOf(a), ub = UnitOf(b);
  EXPECT_NEAR(ua.x, ub.x, 1e-5f) << what;
  EXPECT_NEAR(ua.y, ub.y, 1e-5f) << what;
  EXPECT_NEAR(ua.z, ub.z, 1e-5f) << what;
}

TEST(BuilderMatrixPrecipitate, KurdjumovSachsCopperIron) {
  TCapturedState s;
  DefineCubic(s, TCrystalId::A, 3.6149f);
  DefineCubic(s, TCrystalId::B, 2.8665f);
  MatrixPrecipitateStruct& r = s.state.matrixPrecipitate;
  r.matrixUVW[0] = V(-1, 0, 1), r.matrixHKL[0] = V(1, 1, 1);
  r.precipitateUVW[0] = V(-1, -1, 1), r.precipitateHKL[0] = V(0, 1, 1);
  r.zoneAxis = V(1, 1, 0), r.yNormal = V(1, -1, 0);
  ASSERT_TRUE(VerifyMatrixPrecipitateRelationShips(s.state, r));
  ASSERT_TRUE(SetMatrixPrecipitateRotationMatrices(s.state));
  EXPECT_TRUE(s.messages.empty());
  const TCrystalSlot &cu = s.state.Slot(TCrystalId::A), &fe = s.state.Slot(TCrystalId::B);
  const TMatrix& Or = r.orientation[0];

  // The matrix direction, carried into the precipitate, is the precipitate's [-1 -1 1]; the
  // precipitate's (011) carried into the matrix is its (111): compared as Cartesian vectors.
  TMatrix tFe, tCu, inverseCu;
  TransposeMatrix(fe.T, tFe);
  TransposeMatrix(cu.T, tCu);
  ASSERT_TRUE(InvertMatrix(cu.T, inverseCu));
  ExpectParallelUnits(MatTimes(tFe, RowTimes(r.matrixUVW[0], Or)), MatTimes(tFe, r.precipitateUVW[0]),
                 "direction");
  ExpectParallelUnits(MatTimes(inverseCu, MatTimes(Or, r.precipitateHKL[0])),
                 MatTimes(inverseCu, r.matrixHKL[0]), "normal");

  // Both crystals land in one viewing frame: parallel directions coincide there, and the zone
  // axis runs along z, the y-normal along y.
  ExpectParallelUnits(MatTimes(fe.xtal.transform, r.precipitateUVW[0]),
                 MatTimes(cu.xtal.transform, r.matrixUVW[0]), "viewed direction");
  ExpectParallelUnits(MatTimes(cu.xtal.transform, r.zoneAxis), V(0, 0, 1), "zone");
  ExpectParallelUnits(MatTimes(r.viewFrame, MatTimes(inverseCu, r.yNormal)), V(0, 1, 0), "y-normal");
}

TEST(BuilderMatrixPrecipitate, StartValuesGiveTheIdentityFrame) {
  TCapturedState s;
  DefineCubic(s, TCrystalId::A, 3.6149f);
  const TMatrix untouched = s.state.Slot(TCrystalId::B).xtal.transform;
  ASSERT_TRUE(VerifyMatrixPrecipitateRelationShips(s.state, s.state.matrixPrecipitate));
  ASSERT_TRUE(SetMatrixPrecipitateRotationMatrices(s.state));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(s.state.matrixPrecipitate.viewFrame.m[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
  // Only the matrix gets a transform: a cubic cell along [001] is its cell matrix.
  EXPECT_NEAR(s.state.Slot(TCrystalId::A).xtal.transform.m[0][0], 3.6149f, 1e-5f);
  EXPECT_EQ(s.state.Slot(TCrystalId::B).xtal.transform, untouched);
}

TEST(BuilderMatrixPrecipitate, ZoneAxisAndYNormal) {
  struct Case {
    TVector zone, normal;
    bool taken;
  };
  for (const Case& c : {Case{V(1, 1, 0), V(1, 1, 0), false}, Case{V(1, 1, 0), V(1, -1, 0), true},
                        Case{V(1, 1, 0), V(0.5f, -0.5f, 0), true}, Case{V(0, 0, 0), V(0, 1, 0), false},
                        Case{V(0, 0, 1), V(0, 0, 0), false}}) {
    TCapturedState s;
    DefineCubic(s, TCrystalId::A, 4.0f);
    MatrixPrecipitateStruct r = s.state.matrixPrecipitate;
    r.zoneAxis = c.zone, r.yNormal = c.normal;
    EXPECT_EQ(VerifyMatrixPrecipitateRelationShips(s.state, r), c.taken)
        << c.zone.x << c.zone.y << c.zone.z << " " << c.normal.x << c.normal.y << c.normal.z;
    if (c.taken) {
      EXPECT_TRUE(s.messages.empty());
      s.state.matrixPrecipitate = r;
      ASSERT_TRUE(SetMatrixPrecipitateRotationMatrices(s.state));
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(s.state.Slot(TCrystalId::A).xtal.transform.m[i][j]));
      ExpectParallelUnits(MatTimes(s.state.Slot(TCrystalId::A).xtal.transform, c.zone), V(0, 0, 1), "zone");
    } else {
      EXPECT_EQ(s.messages, std::vector<std::string>{"The zone axis and the y-normal must be perpendicular"});
    }
  }
}

TEST(BuilderMatrixPrecipitate, RelationsThatCannotHoldAreRefused) {
  struct Case {
    bool b, c, d;  // precipitates defined
    TVector uvw[3], hkl[3];  // each relation's precipitate direction and plane
    const char* message;
  };
  // The matrix's relations are all [1 0 0] in (0 0 1); a precipitate [1 0 0] in (1 0 0) has its
  // direction along its normal instead of in the plane.
  const TVector good = V(1, 0, 0), inPlane = V(0, 0, 1), across = V(1, 0, 0), zero = V(0, 0, 0);
  const std::vector<Case> cases = {
      {true, false, false, {good, good, good}, {across, inPlane, inPlane},
       "The orientation relationship between matrix and precipitate 1 is not possible"},
      {true, false, false, {zero, good, good}, {inPlane, inPlane, inPlane},
       "The orientation relationship between matrix and precipitate 1 is not possible"},
      // Precipitate 2 is not defined: its impossible relation is not tested, relation 3 is.
      {false, false, true, {good, good, good}, {inPlane, across, across},
       "The orientation relationship between matrix and precipitate 3 is not possible"},
      {false, false, true, {good, good, good}, {inPlane, across, inPlane}, nullptr},
  };
  for (const Case& c : cases) {
    TCapturedState s;
    DefineCubic(s, TCrystalId::A, 3.6149f);
    if (c.b) DefineCubic(s, TCrystalId::B, 2.8665f);
    if (c.c) DefineCubic(s, TCrystalId::C, 2.8665f);
    if (c.d) DefineCubic(s, TCrystalId::D, 2.8665f);
    MatrixPrecipitateStruct r;
    for (int k = 0; k < 3; ++k) r.precipitateUVW[k] = c.uvw[k], r.precipitateHKL[k] = c.hkl[k];
    EXPECT_EQ(VerifyMatrixPrecipitateRelationShips(s.state, r), c.message == nullptr);
    if (c.message) {
      EXPECT_EQ(s.messages, std::vector<std::string>{c.message});
    } else
      EXPECT_TRUE(s.messages.empty());
  }
}

}  // namespace
}  // namespace qrvs::builder::test

namespace qrvs::builder::test {
namespace {

// The dialog's working copies: a read, a colour, lattice options and the record, dropped without
// Take and taken with it.
TEST(BuilderMatrixPrecipitateEdit, NothingChangesBeforeTake) {
  TCapturedState s;
  DefineCubic(s, TCrystalId::A, 3.6149f);
  s.state.Slot(TCrystalId::A).xtal.recipLattice = std::make_unique<TBuilderRecipLattice>(s.state.matrixPrecipitate);
  const MatrixPrecipitateStruct before = s.state.matrixPrecipitate;
  {
    TMatrixPrecipitateEdit edit(s.state);
    ASSERT_EQ(edit.Read(1, DataFile("files/Si.cel")), TOpenResult::kOpened);  // by its extension
    EXPECT_TRUE(edit.Defined(1));
    EXPECT_EQ(edit.Crystal(1).xtal.numAtoms(), 8);
    edit.colors[0] = 12;
    ASSERT_NE(edit.Lattice(0), nullptr);
    edit.Lattice(0)->gmax = 3.0f;
    edit.record.voltage = 100.0f;
    edit.record.rotationAngle[0] = 30.0f;
  }
  EXPECT_FALSE(s.state.Slot(TCrystalId::B).xtal.defined);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).xtal.recipLattice->spotColor, 255);
  EXPECT_EQ(s.state.Slot(TCrystalId::A).xtal.recipLattice->gmax, 2.0f);
  EXPECT_EQ(s.state.matrixPrecipitate.voltage, before.voltage);
  EXPECT_EQ(s.state.matrixPrecipitate.rotationAngle, before.rotationAngle);

  TMatrixPrecipitateEdit edit(s.state);
  ASSERT_EQ(edit.Read(1, DataFile("files/Si.at")), TOpenResult::kOpened);
  edit.colors[1] = 12;
  edit.record.voltage = 100.0f;
  edit.record.showPattern[1] = 1;
  ASSERT_TRUE(edit.Verify());
  edit.Take();
  EXPECT_TRUE(s.state.Slot(TCrystalId::B).xtal.defined);
  EXPECT_FALSE(s.state.Slot(TCrystalId::B).needsToBeSaved);
  EXPECT_EQ(s.state.Slot(TCrystalId::B).xtal.recipLattice->spotColor, 12);
  EXPECT_NEAR(s.state.matrixPrecipitate.wavelength, 0.0370144f, 5e-7f);  // from the voltage typed
  // Same axes, same cubic frame: B's transform is its own cell matrix.
  EXPECT_NEAR(s.state.Slot(TCrystalId::B).xtal.transform.m[0][0], s.state.Slot(TCrystalId::B).xtal.a, 1e-4f);
}

TEST(BuilderMatrixPrecipitateEdit, SaveQuestionFirstAndFailedReadsChangeNothing) {
  TCapturedState s;
  DefineCubic(s, TCrystalId::A, 3.6149f);
  TCrystalSlot& a = s.state.Slot(TCrystalId::A);
  a.name = "copper";
  a.needsToBeSaved = true;
  std::vector<std::string> asked;
  s.state.hooks.askSave = [&](std::string_view name) {
    asked.emplace_back(name);
    return TSaveAnswer::kCancel;
  };
  TMatrixPrecipitateEdit edit(s.state);
  EXPECT_EQ(edit.Read(0, DataFile("files/Si.at")), TOpenResult::kCancelled);
  EXPECT_EQ(asked, std::vector<std::string>{"copper"});
  EXPECT_FLOAT_EQ(edit.Crystal(0).xtal.a, 3.6149f);

  // A file no reader makes a crystal of: said, and the precipitate stays as it was.
  const std::filesystem::path bad = std::filesystem::temp_directory_path() / "builder-mp-bad.xyz";
  { std::ofstream(bad) << "three\nno atoms here\nXx 1 2\n"; }
  EXPECT_EQ(edit.Read(2, bad), TOpenResult::kFailed);
  EXPECT_FALSE(edit.Defined(2));
  EXPECT_EQ(s.messages,
            std::vector<std::string>{"The file " + bad.string() +
                                     " cannot be read as an XYZ file: Error reading the number of atoms in the file"});
  EXPECT_FALSE(edit.reload[2]);
  std::filesystem::remove(bad);
}

}  // namespace
}  // namespace qrvs::builder::test

namespace qrvs::builder::test {
namespace {

// A typed angle turns that crystal's pattern about the viewing direction on Take.
TEST(BuilderMatrixPrecipitateEdit, AnglesTurnThePatternsAboutTheBeam) {
  TCapturedState s;
  DefineCubic(s, TCrystalId::A, 4.0f);
  TMatrixPrecipitateEdit edit(s.state);
  edit.record.rotationAngle = {90.0f, 45.0f, 0, 0};  // precipitate 1 is not defined: nothing turns
  edit.Take();
  const MatrixPrecipitateStruct& r = s.state.matrixPrecipitate;
  const TMatrix& t = s.state.Slot(TCrystalId::A).xtal.transform;
  // Along [0 0 1] with (0 1 0) up: [0 1 0] lay along y and now lies along x; [0 0 1] stays on z.
  const TVector y = MatTimes(t, V(0, 1, 0)), z = MatTimes(t, V(0, 0, 1));
  EXPECT_NEAR(std::fabs(y.x), 4.0f, 1e-4f);
  EXPECT_NEAR(y.y, 0.0f, 1e-4f);
  EXPECT_NEAR(z.z, 4.0f, 1e-4f);
  EXPECT_EQ(r.transfMatrix[0].m[1][1], 4.0f);  // the frame itself stays unturned
  EXPECT_EQ(r.displayMatrix[1], TMatrix(1.0f));
  EXPECT_EQ(r.rotationAngle[1], 45.0f);  // stored all the same
}

}  // namespace
}  // namespace qrvs::builder::test
