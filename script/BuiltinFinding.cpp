// Finding images by window, and closing and deleting them: their handlers live with the
// windows (script/ui).
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers the window layer binds ---------------------------------------------------

constexpr BuiltinHandler call_closeimage = nullptr;
// These constants are null, so no row below can be called through its handler as it stands here.
// Naming them still lets two rows share one entry, as "delete" and "deleteimage" do.
constexpr BuiltinHandler call_deleteimage = nullptr;
constexpr BuiltinHandler call_doesimageexist = nullptr;
constexpr BuiltinHandler call_getfrontimage = nullptr;
constexpr BuiltinHandler call_getnamedimage = nullptr;
constexpr BuiltinHandler call_getnumberedimage = nullptr;

// Each row holds the script name in lower case, the handler, the help text and a final true. That
// true goes with the null handlers; rows that name a real function, such as those for Fourier
// transforms and geometry, leave it out and take the member's default. The rows stand in ascending
// order of name.
const TBuiltinFunction kFindingRows[] = {
    {"closeimage", call_closeimage,
     "void CloseImage(Image theImage)\n\tCloses the window associated with an image and deletes the image", true},
    {"delete", call_deleteimage,
     "void Delete(Image theImage[, number askToSave = 0 (false)])\n\tDeletes the image, Optionally asks to save the image if it is displayed", true},
    {"deleteimage", call_deleteimage,
     "void DeleteImage(Image theImage [, number askToSave = 0 (false)])\n\tDeletes the image, Optionally asks to save the image if it is displayed", true},
    {"doesimageexist", call_doesimageexist,
     "DoesImageExist()  - Not yet implemented", true},
    {"getfrontimage", call_getfrontimage,
     "Image GetFrontImage()\n\tReturns the front image. Usage:\n\tImage x = getfrontimage; x is a copy of the front image\n\timage x := getfrontimage ; x points to the front image\n\tvoid GetFrontImage(Image x)", true},
    {"getnamedimage", call_getnamedimage,
     "Image GetNamedImage(String name)\n\tReturns the image referred to by the name", true},
    {"getnumberedimage", call_getnumberedimage,
     "Image GetNumberedImage(String name)\n\tReturns the image referred to by its number as in A0, A1 A#", true},
};

}  // namespace

// The span refers to an array with static storage, so it stays valid after the return, and its
// length follows the array when a row is added.
std::span<const TBuiltinFunction> FindingBuiltins() { return kFindingRows; }

}  // namespace qrvs::script
