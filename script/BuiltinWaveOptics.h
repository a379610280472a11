#pragma once
// The wave-optics built-ins (BuiltinWaveOptics.cpp). Waves calibrated in Å or nm propagate with
// their own sampling; others with the arguments' (0.2 Å per pixel unless given), at 300 kV
// unless given.

namespace qrvs::script {

class TBuiltinCall;

bool call_PhasePlate(TBuiltinCall& call);
bool call_ShiftWaveFocus(TBuiltinCall& call);
bool call_ApplyFocusPlate(TBuiltinCall& call);
bool call_BackPropagateExitWave(TBuiltinCall& call);
bool call_BackPropagateSWave(TBuiltinCall& call);
bool call_PropagateWave(TBuiltinCall& call);
bool call_CalculateCTF(TBuiltinCall& call);
bool call_CalculateImageFromWave(TBuiltinCall& call);
bool call_CalculateLinearImageFromWave(TBuiltinCall& call);

}  // namespace qrvs::script
