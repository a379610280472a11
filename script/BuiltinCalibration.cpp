// Calibration, scales, samplings and units of images.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_adjustSampling = nullptr;
constexpr BuiltinHandler call_getcalibration = nullptr;
constexpr BuiltinHandler call_getcalibrationunit = nullptr;
constexpr BuiltinHandler call_GetUnitString = nullptr;
constexpr BuiltinHandler call_getscale = nullptr;
constexpr BuiltinHandler call_setcalibration = nullptr;
constexpr BuiltinHandler call_setcalibrationunit = nullptr;
constexpr BuiltinHandler call_setscale = nullptr;
constexpr BuiltinHandler call_SetUnitString = nullptr;

const TBuiltinFunction kCalibrationRows[] = {
    {"adjustsampling", call_adjustSampling,
     "void AdjustSampling(Image/Image3D theimage , number realSpaceSamplingInAllDirections) - Modifies the image such that the sampling is the same in all directions. Assumes units for the image to be the same as the imposed sampling"},
    {"getcalibration", call_getcalibration,
     "GetCalibration()"},
    {"getcalibrationunit", call_getcalibrationunit,
     "GetCalibrationUnit()"},
    {"getcalibrationunitstring", call_GetUnitString,
     "GetCalibrationUnitString()"},
    {"getscale", call_getscale,
     "GetScale()"},
    {"getunitstring", call_GetUnitString,
     "GetUnitString()"},
    {"setcalibration", call_setcalibration,
     "SetCalibration()"},
    {"setcalibrationunit", call_setcalibrationunit,
     "SetCalibrationUnit()"},
    {"setsampling", call_adjustSampling,
     "void SetSampling(Image/Image3D theimage , number realSpaceSamplingInAllDirections) - Modifies the image such that the sampling is the same in all directions. \n\tAssumes units for the image to be the same as the imposed sampling \n\tSame as AdjustSampling"},
    {"setscale", call_setscale,
     "void SetScale(Image, number dx [, number dy]) - Sets the scaling in x and y. If dy is missing, dy = dx \n\tDoes not alter the image. Just sets the values"},
    {"setunitstring", call_SetUnitString,
     "SetUnitString()"},
};

}  // namespace

std::span<const TBuiltinFunction> CalibrationBuiltins() { return kCalibrationRows; }

}  // namespace qrvs::script
