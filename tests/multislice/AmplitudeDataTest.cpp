// The beam amplitudes as the amplitude window takes them from a stored-amplitudes record: the
// specimen thickness after each step, continuous phases, the axis limits and the text table.

#include <gtest/gtest.h>

#include "multislice/AmplitudeData.h"
#include "multislice/StoredAmplitudesFile.h"

namespace {

// Two beams over three slices of 2 Å: (000) falling in amplitude, (111) rising, its phase
// crossing the ±1 cut between the first two steps.
TStoredAmplitudes TwoBeams() {
  TStoredAmplitudes s;
  s.reflections = {{0, 0, 0}, {1, 1, 1}};
  s.slices = 3;
  s.sliceThickness = 2;
  s.values = {1.0f, 0.0f, 0.1f, 0.9f,  //
              0.9f, 0.1f, 0.2f, -0.9f,  //
              0.8f, 0.2f, 0.3f, -0.5f};
  s.thicknesses = {2, 2, 2};
  return s;
}

TEST(AmplitudeData, PhasesAreMadeContinuous) {
  auto record = AmplitudeRecordOf(TwoBeams());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->thicknesses, (std::vector<float>{2, 4, 6}));
  UnwrapPhases(*record);
  EXPECT_FLOAT_EQ(record->Phase(1, 1), 1.1f);   // 0.9, −0.9 → 0.9, 1.1
  EXPECT_FLOAT_EQ(record->Phase(2, 1), 1.5f);   // −0.5 follows 1.1 up
  EXPECT_FLOAT_EQ(record->Phase(2, 0), 0.2f);   // small steps stay
  EXPECT_FLOAT_EQ(BeamAmplitudeLimit(*record, 0), 1.2f);
  EXPECT_FLOAT_EQ(BeamPhaseLimit(*record, 1), 1.8f);

  // Falling through the cut from below: −0.9, 0.9 → −0.9, −1.1.
  TStoredAmplitudes down = TwoBeams();
  down.values[3] = -0.9f, down.values[7] = 0.9f;
  auto other = AmplitudeRecordOf(down);
  UnwrapPhases(*other);
  EXPECT_FLOAT_EQ(other->Phase(1, 1), -1.1f);

  TStoredAmplitudes empty;
  EXPECT_FALSE(AmplitudeRecordOf(empty));
}

TEST(AmplitudeData, TheTextTable) {
  auto record = AmplitudeRecordOf(TwoBeams());
  ASSERT_TRUE(record);
  UnwrapPhases(*record);
  EXPECT_EQ(AmplitudeTableText(*record, {true, false}, true, false),
            "Thickness\tIntensity\t\nT[A]\t[0,0,0]\t\n2.00\t1.000000\t\n4.00\t0.810000\t\n6.00\t0.640000\t\n");
  // Two beams with phases: two value columns each, one index entry each.
  EXPECT_EQ(AmplitudeTableText(*record, {true, true}, false, true),
            "Thickness\tAmplitude\tPhase[pi]\tAmplitude\tPhase[pi]\t\n"
            "T[A]\t[0,0,0]\t[1,1,1]\t\n"
            "2.00\t1.000000\t  0.00000\t0.100000\t  0.90000\t\n"
            "4.00\t0.900000\t  0.10000\t0.200000\t  1.10000\t\n"
            "6.00\t0.800000\t  0.20000\t0.300000\t  1.50000\t\n");
}

}  // namespace
