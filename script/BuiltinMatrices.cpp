// Images as matrices and vectors, vector maps and warping.
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_CreateVectorMap = nullptr;
constexpr BuiltinHandler call_crossproduct = nullptr;
constexpr BuiltinHandler call_matrixdeterminant = nullptr;
constexpr BuiltinHandler call_matrixinverse = nullptr;
constexpr BuiltinHandler call_matrixmultiply = nullptr;
constexpr BuiltinHandler call_matrixprint = nullptr;
constexpr BuiltinHandler call_matrixtranspose = nullptr;
constexpr BuiltinHandler call_warp = nullptr;

const TBuiltinFunction kMatrixRows[] = {
    {"createvectormap", call_CreateVectorMap,
     "CreateVectorMap(Image ux,Umage uy [,number samplingx] [,number samplingy] [, number magnification])"},
    {"crossproduct", call_crossproduct,
     "CrossProduct()"},
    {"matrixdeterminant", call_matrixdeterminant,
     "MatrixDeterminant()"},
    {"matrixinverse", call_matrixinverse,
     "MatrixInverse()  - Not yet implemented"},
    {"matrixmultiply", call_matrixmultiply,
     "Image MatrixMultiply(Image,Image)\nvoid MatrixMultiply(image i1,image i2,image result)\n\tDoes a matrix multiplication of two images"},
    {"matrixprint", call_matrixprint,
     "MatrixPrint()  - Not yet implemented"},
    {"matrixtranspose", call_matrixtranspose,
     "Image MatrixTranspose(Image)\nvoid MatrixTranspose(image i1,image result)\n\tDoes a matrix trnspose of a real image"},
    {"vectormap", call_CreateVectorMap,
     "VectorMap()\n\tEquivalent to CreateVectorMap: See CreateVectorMap"},
    {"warp", call_warp,
     "Warp()"},
};

}  // namespace

std::span<const TBuiltinFunction> MatrixBuiltins() { return kMatrixRows; }

}  // namespace qrvs::script
