// The crystal record as a value: copies own everything, CopyXtal leaves out the reciprocal
// lattice, and the type list follows the basis.

#include <gtest/gtest.h>

#include "builder/Xtal.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

Xtal Defined() {
  Xtal x = Cell(5.43f, 5.43f, 5.43f, 90, 90, 90);
  x.basis = {Atom(14, 0, 0, 0), Atom(8, 0.25f, 0.25f, 0.25f), Atom(14, 0.5f, 0.5f, 0)};
  x.atoms = x.basis;
  x.symopText = {"x,y,z"};
  x.symop = {TMatrix(1.0f)};
  TBondData bond;
  bond.atomicNumber1 = 14, bond.atomicNumber2 = 8, bond.minLength = bond.maxLength = 1.61f;
  x.bondList.AddBond(bond);
  x.recipLattice = std::make_unique<TBuilderRecipLattice>(MatrixPrecipitateStruct{});
  x.file = "/tmp/quartz.at";
  RebuildTypeList(&x);
  return x;
}

TEST(BuilderXtal, CopyXtalIsIndependentAndHasNoLattice) {
  Xtal source = Defined();
  Xtal copy;
  copy.recipLattice = std::make_unique<TBuilderRecipLattice>(MatrixPrecipitateStruct{});
  CopyXtal(&copy, &source);
  EXPECT_EQ(copy.recipLattice.get(), nullptr);
  ASSERT_NE(source.recipLattice.get(), nullptr);

  // Reloading the source (new atoms, bonds, types, file) leaves the copy alone.
  source.basis = {Atom(29, 0.1f, 0.1f, 0.1f)};
  source.atoms.clear();
  source.bondList.DeleteAllBonds();
  RebuildTypeList(&source);
  source.file = "/tmp/copper.at";
  source.symopText.push_back("-x,-y,-z");
  EXPECT_EQ(copy.numBasis(), 3);
  EXPECT_EQ(copy.numAtoms(), 3);
  EXPECT_EQ(copy.basis[1].atomicNumber, 8);
  EXPECT_EQ(copy.bondList.GetNumberOfBonds(), 1);
  EXPECT_EQ(copy.numTypes, 2);
  EXPECT_EQ(copy.file, "/tmp/quartz.at");
  EXPECT_EQ(copy.numSymops(), 1);
  EXPECT_FLOAT_EQ(copy.a, 5.43f);
}

TEST(BuilderXtal, AssignmentCopiesOwnedObjects) {
  Xtal source = Defined();
  source.recipLattice->scale = 200.0f;
  Xtal copy = source;
  ASSERT_NE(copy.recipLattice.get(), nullptr);
  EXPECT_NE(copy.recipLattice.get(), source.recipLattice.get());
  EXPECT_EQ(copy.recipLattice->scale, 200.0f);
  source.recipLattice.reset();  // deleting the source's lattice leaves the copy's
  EXPECT_EQ(copy.recipLattice->scale, 200.0f);
  EXPECT_EQ(copy.numBasis(), 3);
  // A new lattice takes the matrix/precipitate defaults: 200 kV gives λ = 0.02508 Å.
  TBuilderRecipLattice lattice{MatrixPrecipitateStruct{}};
  EXPECT_NEAR(lattice.wavelength, 0.025079f, 2e-6f);
  EXPECT_EQ(lattice.scale, 150.0f);
  EXPECT_EQ(lattice.spotColor, 255);
}

TEST(BuilderXtal, TypeListKeepsFirstAppearances) {
  const Xtal x = Defined();
  ASSERT_EQ(x.typeList.size(), 2u);
  EXPECT_EQ(x.typeList[0].atomicNumber, 14);
  EXPECT_EQ(x.typeList[1].atomicNumber, 8);
  EXPECT_EQ(x.numTypes, 2);
}

}  // namespace
}  // namespace qrvs::builder::test
