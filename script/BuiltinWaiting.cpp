// Rows of built-ins whose handlers come with later parts of the program: wave optics, the
// scattering-factor listing, image files, movies, annotations, peaks, lattices and fits.
#include "script/BuiltinTable.h"
#include "script/BuiltinFiles.h"
#include "script/BuiltinScatteringFactors.h"
#include "script/BuiltinWaveOptics.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers come later --------------------------------------------------------------

constexpr BuiltinHandler call_AddImageToMovie = nullptr;
// The row of addpeaklist leaves needsWindows at its default of false, so a call answers "The
// function addpeaklist is not yet implemented" whether or not the window layer is installed. The
// constant is copied into the row, and it is the row's copy that RunBuiltin tests.
constexpr BuiltinHandler call_AddPeakList = nullptr;
// The row is flagged for windows: until SetWindowBuiltinsInstalled runs, a call answers
// "addwindowtomovie needs the program's windows", and after it, if the row is still null, "not yet
// implemented".
constexpr BuiltinHandler call_AddWindowToMovie = nullptr;
// Not flagged for windows, unlike call_AnalyzePropagatedColumns: by its help text it turns a wave
// modulus volume and a peak list into an image.
constexpr BuiltinHandler call_AnalyzeBackPropagatedExitWave = nullptr;
// Flagged, as its help text has it open a window. The peaks image is a table and not a picture:
// each row holds a position followed by that column's values through focus.
constexpr BuiltinHandler call_AnalyzePropagatedColumns = nullptr;
// Every annotation row in the table below carries the window flag, so the whole group changes its
// answer together when SetWindowBuiltinsInstalled is called.
constexpr BuiltinHandler call_AnnotationType = nullptr;
// None of the movie help texts takes a movie as an argument; only CreateNewMovie is given a name.
// Adding and closing therefore have to work on a movie that the handlers share among themselves.
constexpr BuiltinHandler call_CloseMovie = nullptr;
// The help text promises a number, so a handler bound here has to fill the result slot and return
// true; one that returns false tells the caller that there is no value.
constexpr BuiltinHandler call_CountAnnotations = nullptr;
// The end points are given x first: x1, y1, x2, y2. A line from x 10, y 20 to x 50, y 60 is passed
// as 10, 20, 50, 60.
constexpr BuiltinHandler call_CreateArrowAnnotation = nullptr;
// The rectangle is given as top, left, bottom, right, so y comes before x. The corners x 10, y 20
// and x 50, y 60 are passed as 20, 10, 60, 50, the reverse order within each pair from the arrow
// and line forms.
constexpr BuiltinHandler call_CreateBoxAnnotation = nullptr;
// Takes its end points in the same order as call_CreateArrowAnnotation, x before y.
constexpr BuiltinHandler call_CreateDoubleArrowAnnotation = nullptr;
// Position, radius and the three colour parts are all listed without brackets, so the help text
// offers no default colour here, in contrast to call_CreateTextAnnotation.
constexpr BuiltinHandler call_CreateFilledCircleAnnotation = nullptr;
constexpr BuiltinHandler call_CreateLineAnnotation = nullptr;
// Takes only the name of the movie; frames come later through addimagetomovie and
// addwindowtomovie, each with an optional duration that the help text puts at 0.1 seconds.
constexpr BuiltinHandler call_CreateNewMovie = nullptr;
// Follows the box form, with top and left before bottom and right, and not the x, y order of the
// lines.
constexpr BuiltinHandler call_CreateOvalAnnotation = nullptr;
// The colour is optional and red by default: 1.0, 0.0, 0.0. The text comes right after the image,
// ahead of x and y.
constexpr BuiltinHandler call_CreateTextAnnotation = nullptr;
constexpr BuiltinHandler call_DeleteAnnotation = nullptr;
constexpr BuiltinHandler call_DeselectAnnotation = nullptr;
// By the help text the height defaults to the width, and the width to 36: FindAverageMotif(image,
// 20) means 20 by 20. If no size is given and the image has a lattice, the lattice determines the
// size instead.
constexpr BuiltinHandler call_FindAverageMotif = nullptr;
// Takes the fitted peaks as a second image, where call_FindAverageMotif takes a width. The help
// text calls the two equivalent, so their results have to be kept in step.
constexpr BuiltinHandler call_FindAveragePeak = nullptr;
// Two rows use this constant, findmaxima and findpeaks. InstallBuiltinHandler binds by row name,
// so a handler bound at run time has to be installed once under each name; binding one leaves the
// other null.
constexpr BuiltinHandler call_FindMaxima = nullptr;
// Has a row of its own and no second name, so one call of InstallBuiltinHandler covers it.
constexpr BuiltinHandler call_FindMinima = nullptr;
// Each point is one complex pixel, with x in the real and y in the imaginary part. The centre and
// radius come back through the arguments x0, y0 and r0, which must therefore be variables, while
// the function's own value is the chi-square.
constexpr BuiltinHandler call_FitCircle = nullptr;
// Handles several circles, one per row of the points image. The results go to the optional second
// image and are printed when it is left out, so nothing comes back as the function's value.
constexpr BuiltinHandler call_FitCircles = nullptr;
// Serves fitcone and fitsinglecone. The single form takes x and y right after the image, which
// makes output the fourth argument: FitCone(image, x, y, 2) writes to the log window.
constexpr BuiltinHandler call_FitSingleCone = nullptr;
// The plural form has no x and y, so output is the second argument: FitCones(image, 2) writes to
// the log window and FitCones(image, 1) creates a table. The two forms cannot share one way of
// reading arguments.
constexpr BuiltinHandler call_FitCones = nullptr;
// Serves fitcosine and fitsinglecosine, with the position ahead of the options as in
// call_FitSingleCone.
constexpr BuiltinHandler call_FitSingleCosine = nullptr;
// Reached under fitcosines alone; the singular names go to call_FitSingleCosine.
constexpr BuiltinHandler call_FitCosines = nullptr;
// Donuts have only the form for a whole set of peaks; the table has no row that fits one at a
// given position.
constexpr BuiltinHandler call_FitDonuts = nullptr;
// The second argument is the largest separation and not the output choice of the other fits:
// FitDoublePeaks(image, 2) limits the separation to 2 and selects no log output. Both gaussians
// share one sigma and one baseline.
constexpr BuiltinHandler call_FitDoublePeaks = nullptr;
// Serves fitexponential and fitsingleexponential; both rows need the same handler, or the two
// names would behave differently.
constexpr BuiltinHandler call_FitSingleExponential = nullptr;
// Reached under fitexponentials alone, with output as the second argument.
constexpr BuiltinHandler call_FitExponentials = nullptr;
// Four rows share this constant: fitgaussian, fitpeak, fitsinglegaussian and fitsinglepeak. A peak
// fit is a gaussian fit in these help texts, so a handler bound by name needs four
// InstallBuiltinHandler calls to cover them.
constexpr BuiltinHandler call_FitSinglePeak = nullptr;
// The form for a set of peaks, under the two names fitgaussians and fitpeaks.
constexpr BuiltinHandler call_FitPeaks = nullptr;
// Returns the root mean square deviation from the lattice, and the help text has it repeat until
// that value no longer changes. The optional second argument, 0.1 by default, limits how far a
// peak may deviate.
constexpr BuiltinHandler call_FitLattice = nullptr;
// Serves fitparabola and fitsingleparabola, again with x and y ahead of the options.
constexpr BuiltinHandler call_FitSingleParabola = nullptr;
// Reached under fitparabolas alone.
constexpr BuiltinHandler call_FitParabolas = nullptr;
// Serves fitramp and ramp. By the help text a peakWidth of 0 fits the whole image and -1, the
// default, only the outer perimeter, so neither value may be treated as a real width. The image
// itself is not changed; the ramp comes back as a new one.
constexpr BuiltinHandler call_FitRamp = nullptr;
// Takes the image and, apart from it, an image of fits; the optional limit on chi-square, 2.0 by
// default, decides which fits are drawn into the new image.
constexpr BuiltinHandler call_FittedPeaks = nullptr;
// Flagged for windows like the other annotation rows, and paired with call_SetAnnotationRect.
constexpr BuiltinHandler call_GetAnnotationRect = nullptr;
// The help text gives three rows of two values: the origin x and y, then Ux and Uy, then Vx and
// Vy. An image of that layout is 2 wide and 3 high.
constexpr BuiltinHandler call_GetLattice = nullptr;
constexpr BuiltinHandler call_GetNthAnnotationID = nullptr;
// One peak per row, with x, y and the peak value as columns: 12 peaks make an image 3 wide and 12
// high. call_ReadPeakList describes the same layout, so a list from either can be handled alike.
constexpr BuiltinHandler call_GetPeakList = nullptr;
// Takes a volume, not a flat image, as does call_ThresholdPeaksUsingPeakMotif.
constexpr BuiltinHandler call_GetPeakMotif = nullptr;
// Answers 1 or 0, so a script can test for a lattice before it calls getlattice.
constexpr BuiltinHandler call_HasLattice = nullptr;
// The same kind of test for a peak list, ahead of getpeaklist.
constexpr BuiltinHandler call_HasPeakList = nullptr;
constexpr BuiltinHandler call_IsAnnotationSelected = nullptr;
// Declared void in the help text: the merged list stays with the image, and a handler returns
// false because it leaves no value.
constexpr BuiltinHandler call_MergePeakLists = nullptr;
constexpr BuiltinHandler call_MoveAnnotation = nullptr;
constexpr BuiltinHandler call_OffsetAnnotation = nullptr;
// Serves openimagewithdialog and openwithdialog, both flagged for windows. The plain names open
// and openimage go to call_openimage and carry no flag.
constexpr BuiltinHandler call_openwithdialog = nullptr;
// Flagged for windows although it is neither an annotation nor a movie function.
constexpr BuiltinHandler call_printimage = nullptr;
// Reads a complex image at the positions of its peaks; call_PrintPeakRealAndImaginary does the
// same with the other pair of parts.
constexpr BuiltinHandler call_PrintPeakAmplitudeAndPhase = nullptr;
// The optional n is a radius to average over, 0 by default.
constexpr BuiltinHandler call_PrintPeakRealAndImaginary = nullptr;
// The file name is optional in the help text, so a handler has to cope with a call that has no
// arguments.
constexpr BuiltinHandler call_ReadPeakList = nullptr;
// Serves removebackground and subtractbackground. Both rows refer to the constant by this
// spelling, so a change of the identifier has to be made in three places.
constexpr BuiltinHandler call_FitAndSubtractBacground = nullptr;
// The last peak encountered is the one kept, so the order of the list decides the result: of two
// peaks 2 pixels apart, under the default distance of 3, the earlier one goes.
constexpr BuiltinHandler call_RemoveClosePeaks = nullptr;
// Serves removeramp and subtractramp. Where call_FitRamp gives the ramp back as an image, this one
// changes the image and returns the constant background as a number.
constexpr BuiltinHandler call_FitAndSubtractRamp = nullptr;
// Type 1, the default, writes text. The file name is required here, and the type comes third.
constexpr BuiltinHandler call_SavePeaks = nullptr;
// With no file name in the list, the type moves up to second place. The row is not flagged for
// windows, so its answer is "not yet implemented" before and after the window layer is installed.
constexpr BuiltinHandler call_SavePeaksWithDialog = nullptr;
// The counterpart of call_DeselectAnnotation; call_IsAnnotationSelected reads the state that the
// two change.
constexpr BuiltinHandler call_SelectAnnotation = nullptr;
constexpr BuiltinHandler call_SetAnnotationBackground = nullptr;
constexpr BuiltinHandler call_SetAnnotationFace = nullptr;
constexpr BuiltinHandler call_SetAnnotationFont = nullptr;
constexpr BuiltinHandler call_SetAnnotationJustification = nullptr;
constexpr BuiltinHandler call_SetAnnotationRect = nullptr;
constexpr BuiltinHandler call_SetAnnotationSize = nullptr;
// Sets the peaks of the image from the list, while call_AddPeakList adds to those it has; the
// argument order is the same for both.
constexpr BuiltinHandler call_SetPeakList = nullptr;
// The row is named thresholdpeakswithmotif, which differs from this identifier.
// InstallBuiltinHandler has to be given the row's name, since it knows nothing of the constants
// and returns false for a name without a row.
constexpr BuiltinHandler call_ThresholdPeaksUsingPeakMotif = nullptr;
constexpr BuiltinHandler call_ValidAnnotation = nullptr;

// Rows take either a null constant from above or a handler from the included headers, and several
// names may point to one handler, as cd, choosedirectory, getdirectorydialog and setdirectory do.
// Names have to be lower case: PhasePlate in a script is looked up as phaseplate. The last field
// is written only where it is true. A row with a null handler is still found by lookup and listed
// by help, so its help text is already in use.
const TBuiltinFunction kWaitingRows[] = {
    {"addimagetomovie", call_AddImageToMovie,
     "void AddImageToMovie(image theimage [, frameDuration = 0.1 sec])", true},
    {"addpeaklist", call_AddPeakList,
     "void AddPeakList(Image theImage, Image peaklist)\n\tAdds the peaks contained in a peaklist image to an image"},
    {"addwindowtomovie", call_AddWindowToMovie,
     "void AddWindowToMovie(image theimage [, frameDuration = 0.1 sec])", true},
    {"analyzebackpropagatedexitwave", call_AnalyzeBackPropagatedExitWave,
     "Image AnalyzeBackPropagatedExitWave,(Image3D wavemodulus, Peaklist peaklist)"},
    {"analyzepropagatedcolumns", call_AnalyzePropagatedColumns,
     "void AnalyzePropagatedColumns(Image peaks, number focusInterval, Image wave)\n\tOpens the propagate-columns window on a table of column values (row k: position, then the values through focus)", true},
    {"annotationtype", call_AnnotationType,
     "number AnnotationType(Image img,number id) Returns the annotation type of an annotation with given ID in an image", true},
    {"applyfocusplate", call_ApplyFocusPlate,
     "Image ApplyFocusPlate(compleximage wave, image focusShift [, number voltage[kv] = 300] [, number samplingx [A] = 0.2] [, number samplingy [A] = samplingx])\n\tReturns a wave by shifting the input wave by a given focus distance"},
    {"calculateatomicscatteringfactors", call_CalculateAtomicScatteringFactors,
     "CalculateAtomicScatteringFactors({number nz=29,number dw = 0.5,number kV  = 300, number maxG = 4, number dG = 0.1])"},
    {"calculatectf", call_CalculateCTF,
     "CalculateCTF()"},
    {"calculateimagefromwave", call_CalculateImageFromWave,
     "image CalculateImageFromWave(Compleximage wave, Microscope mic [, number sampling(Ang/Pix)=0.2] [ number linearImage = false(0)])"},
    {"calculatelinearimage", call_CalculateLinearImageFromWave,
     "image CalculateLinearImage(Compleximage wave, Microscope mic [, number sampling(Ang/Pix)=0.2])"},
    {"calculatelinearimagefromwave", call_CalculateLinearImageFromWave,
     "image CalculateLinearImageFromWave(Compleximage wave, Microscope mic [, number sampling(Ang/Pix)=0.2])"},
    {"calculatenonlinearimage", call_CalculateImageFromWave,
     "image CalculateNonLinearImage(Compleximage wave, Microscope mic [, number sampling(Ang/Pix)=0.2])"},
    {"cd", call_setdirectory,
     "void SetDirectory(string fullpathname) - Sets the directory through the path\nvoid SetDirectory() - Sets the directory using a dialog"},
    {"choosedirectory", call_setdirectory,
     "void ChooseDirectory(...)\n\tSee SetDirectory"},
    {"closemovie", call_CloseMovie,
     "void CloseMovie()", true},
    {"countannotations", call_CountAnnotations,
     "number CountAnnotations(Image img) Returns the number of annotations on the image", true},
    {"createarrowannotation", call_CreateArrowAnnotation,
     "CreateArrowAnnotation(Image , x1, y1, x2, y2)", true},
    {"createboxannotation", call_CreateBoxAnnotation,
     "void CreateBoxAnnotation(Image , top, left, bottom, right)", true},
    {"createdoublearrowannotation", call_CreateDoubleArrowAnnotation,
     "CreateDoubleArrowAnnotation(Image , x1, y1, x2, y2)", true},
    {"createfilledcircleannotation", call_CreateFilledCircleAnnotation,
     "CreateFilledCircleAnnotation(image,x,y,rad,red,green,blue)", true},
    {"createlineannotation", call_CreateLineAnnotation,
     "CreateLineAnnotation(Image , x1, y1, x2, y2)", true},
    {"createnewmovie", call_CreateNewMovie,
     "CreateNewMovie(String moviename)", true},
    {"createovalannotation", call_CreateOvalAnnotation,
     "CreateOvalAnnotation(Image , top, left, bottom, right)", true},
    {"createtextannotation", call_CreateTextAnnotation,
     "CreateTextAnnotation(Image,String,x,y [,red=1.0, green=0.0, blue=0.0])\n\tCreates a Text Annotation on specified Image at (x,y) of optional color", true},
    {"deleteannotation", call_DeleteAnnotation,
     "DeleteAnnotation()", true},
    {"deselectannotation", call_DeselectAnnotation,
     "DeselectAnnotation()", true},
    {"exportimage", call_exportimage,
     "void ExportImage(Image theImage,String filename [,number datatype (default:4ByteReal)] [, number swapBytes (default: false)])\n\t 1: 1ByteSigned 2:1ByteUnsigned,3:2ByteSigned\n\tfalse=0 , true = 1)"},
    {"findaveragemotif", call_FindAverageMotif,
     "Image FindAverageMotif(Image image [, number width = 36 ] [, number height = width )\n\tTries to Find the average motif of width=height=motifSize (centered on the peaks)\n\tReturns the average Motif\ntUses a lattice to determine dimensions if exists and no width/height is given"},
    {"findaveragepeak", call_FindAveragePeak,
     "Image FindAveragePeak(Image image, Image fittedPeaks )\n\tTries to Find the average peak (using a lattice to determine size if it exists)\n\tReturns the average Peak Image\n\tEquivalent to FindAverageMotif; can be called with peak size"},
    {"findmaxima", call_FindMaxima,
     "FindMaxima(Image theImage [, number minPeak=0.8*Range(Image)], [number minPeakDistance=0], [number cmRadius=0], [number distanceFromEdgde=0])\n\tFind Maxima in an image"},
    {"findminima", call_FindMinima,
     "FindMinima(Image theImage [, number minPeak=minImage+0.8*Range(Image)], [number minPeakDistance], [number cmRadius], [number distanceFromEdgde])"},
    {"findpeaks", call_FindMaxima,
     "FindPeaks(Image theImage [, number minPeak=maxImage-0.8*Range(Image)], [number minPeakDistance=0], [number cmRadius=0], [number distanceFromEdgde=0])"},
    {"fitcircle", call_FitCircle,
     "number FitCircle(ComplexImage points[numPoints,1], &x0, &y0, &r0 [,number niter = 100, [number gamma = 0.0001]])\n\tInput Image contains (x,y) positions as complex elements\n\tReturns ChiSq. x0, y0, r0 are returned as arguments"},
    {"fitcircles", call_FitCircles,
     "void FitCircles(ComplexImage points [,Image &result])\n\tInput Image contains (x,y) positions as complex elements\n\tReturns x0, y0, r0 and ChiSq in the result image\n\tHeight of image is number of circles\n\tPrints the values if result is not specified"},
    {"fitcone", call_FitSingleCone,
     "void FitCone(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10]  [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Cones\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitcones", call_FitCones,
     "void FitCones(image [, number output=none(0)] [, number maxChiSquare=10]  [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Cones\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitcosine", call_FitSingleCosine,
     "void FitCosine(image ,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Cosines\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitcosines", call_FitCosines,
     "void FitCosines(image [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Cosines\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitdonuts", call_FitDonuts,
     "void FitDonuts(image [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Donuts\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitdoublepeaks", call_FitDoublePeaks,
     "void FitDoublePeaks(image theImage [,number maxSepar=10] [, number maxChiSquare=10] [,number totalpeakWidth=26] [,number minNumberPixelsPerPeak=100])\n\tFits a pair of peaks to two gaussians\n\tusing common sigma and baseline"},
    {"fitexponential", call_FitSingleExponential,
     "void FitExponential(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Exponentials\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitexponentials", call_FitExponentials,
     "void _FitExponentials(image [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Exponentials\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitgaussian", call_FitSinglePeak,
     "void FitGaussian(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Gaussians\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitgaussians", call_FitPeaks,
     "void FitGaussians(image [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Gaussians\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitlattice", call_FitLattice,
     "number FitLattice(image theImage [number maxPeakDeviation = 0.1]) -- Returns the Root Mean Square Deviation from the lattice\n\tIterates until no change in the rms value"},
    {"fitparabola", call_FitSingleParabola,
     "void FitParabola(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Parabolas\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitparabolas", call_FitParabolas,
     "void FitParabolas(image [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Parabolas\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitpeak", call_FitSinglePeak,
     "void FitPeak(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Gaussians\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitpeaks", call_FitPeaks,
     "void FitPeaks(image [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Gaussians\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitramp", call_FitRamp,
     "Image FitRamp(Image image, number constantBackground [, number peakWidth=-1] )\n\tTries to Fit a ramp to the background and returns it as an image.\n\tReturns the constant background value if specifiedn\n\tIf peakWidth = 0, a ramp is fitted to the whole image, -1 uses the outer perimeter"},
    {"fitsinglecone", call_FitSingleCone,
     "void FitSingleCone(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10]  [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Cones\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitsinglecosine", call_FitSingleCosine,
     "void FitSingleCosine(image ,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Cosines\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitsingleexponential", call_FitSingleExponential,
     "void FitSingleExponential(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Exponentials\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitsinglegaussian", call_FitSinglePeak,
     "void FitSingleGaussian(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Gaussians\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitsingleparabola", call_FitSingleParabola,
     "void FitSingleParabola(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Parabolas\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fitsinglepeak", call_FitSinglePeak,
     "void FitSinglePeak(image,number x,number y [, number output=none(0)] [, number maxChiSquare=10] [, number totalpeakWidth=26] [, number minNumberPixelsPerPeak = 100])\n\tFits a set of peaks to Gaussians\n\tOutput=1 creates table, output=2 writes to log window"},
    {"fittedpeaks", call_FittedPeaks,
     "image FittedPeaks(image , image fits [number maxChiSquare=2.0])\n\tCreates a new image with a set of fitted peaks"},
    {"getannotationrect", call_GetAnnotationRect,
     "GetAnnotationRect()", true},
    {"getdirectory", call_getdirectory,
     "string GetDirectory()\n\tReturns the path of the current working directory"},
    {"getdirectorydialog", call_setdirectory,
     "void GetDirectoryDialog()\n\tSets the current working directory using the finder dialog "},
    {"getlattice", call_GetLattice,
     "GetLattice()\n\tReturns the lattice in an image\n\tFirst Row: Origin x , Origin y\n\tSecond Row: Ux , Uy\n\tThird Row: Vx , Vy"},
    {"getnthannotationid", call_GetNthAnnotationID,
     "GetNthAnnotationID()", true},
    {"getpeaklist", call_GetPeakList,
     "Image GetPeakList(Image theImage)\n\tReturns the list of peaks in an image\n\tHeight = # peaks\n\tFirst Col: x-pos\n\tSecond Col: y-pos\n\tThird Col: Peak Value"},
    {"getpeakmotif", call_GetPeakMotif,
     "Image GetPeakMotif(Image3D image)"},
    {"haslattice", call_HasLattice,
     "number HasLattice(Image theImage)\n\tReturn true(1) or false(0) depending on if the image has a lattice associated with it"},
    {"haspeaklist", call_HasPeakList,
     "number HasPeakList(Image theImage)\n\tReturn true(1) or false(0) depending on if the image has a peak list associated with it"},
    {"isannotationselected", call_IsAnnotationSelected,
     "IsAnnotationSelected()", true},
    {"mergepeaklists", call_MergePeakLists,
     "void MergePeakLists(Image theImage)\n\tMerges all the peak lists into a single peak list"},
    {"moveannotation", call_MoveAnnotation,
     "MoveAnnotation()", true},
    {"offsetannotation", call_OffsetAnnotation,
     "OffsetAnnotation()", true},
    {"open", call_openimage,
     "Image Open(...)\n\tSee OpenImage"},
    {"openimage", call_openimage,
     "Image OpenImage(string name)\nImage OpenImage(string name,number width,number height,\n\t\t[number type=7(real)],[number offset=0],[number swapbyes=0]))"},
    {"openimagewithdialog", call_openwithdialog,
     "Image OpenWithDialog()\n\tRead an image using a finder open dialog", true},
    {"openstack", call_openstack,
     "ImageStack OpenStack(string name)\nImage OpenStack([string name])\n\tReads and ImageStack from a specified file (or an Open File Dialog if filename is not specified)"},
    {"openwithdialog", call_openwithdialog,
     "Image OpenWithDialog()\n\tRead an image using a finder open dialog", true},
    {"pathextractbasename", call_PathExtractBaseName,
     "String PathExtractBaseName(String)"},
    {"phaseplate", call_PhasePlate,
     "Image PhasePlate()"},
    {"printimage", call_printimage,
     "void PrintImage(Image theImage)\n\tPrint the specified image", true},
    {"printpeakamplitudeandphase", call_PrintPeakAmplitudeAndPhase,
     "void PrintPeakAmplitudeAndPhase(Image img)\n\tPrints amplitudes and phases of a complex image at the positions of peaks"},
    {"printpeakrealandimaginary", call_PrintPeakRealAndImaginary,
     "void _PrintPeakRealAndImaginary(Image img [,number n=0])\n\tPrints real and imaginary of a complex image at the positions of peaks\n\t averaged over a circle of radius n)"},
    {"propagateexitwave", call_BackPropagateExitWave,
     "Image3D PropagateExitWave,(compleximage wave, number startFocus, number endFocus [, number focusStep = 1] [, number voltage[kv] = 300] [, number samplingx [A] = 0.2] [, number samplingy [A] = samplingx])\n\tShifts the wave by a given focus distance"},
    {"propagateswavemodulussquare", call_BackPropagateSWave,
     "Image3D PropagateSWaveModulusSquare,(compleximage wave, number startFocus, number endFocus [, number focusStep = 1] [, number voltage[kv] = 300] [, number samplingx [A] = 0.2] [, number samplingy [A] = samplingx])\n\tShifts the wave by a given focus distance"},
    {"propagatewave", call_PropagateWave,
     "Image3D PropagateWave(number thickness)\n\tReturn a 3D Image Volume containing the complex electron wave\n\t at each slice up to the specified thickness"},
    {"ramp", call_FitRamp,
     "Image Ramp(Image image, number constantBackground [, number peakWidth=-1] )\n\tTries to Fit a ramp to the background and returns it as an image.\n\tReturns the constant background value if specified\n\tIf peakWidth = 0, a ramp is fitted to the whole image, -1 uses the outer perimeter"},
    {"readpeaklist", call_ReadPeakList,
     "Image ReadPeakList([string filename])\n\tReturns the list of peaks in an image\n\tHeight = # peaks\n\tFirst Col: x-pos\n\tSecond Col: y-pos\n\tThird Col: Peak Value"},
    {"removebackground", call_FitAndSubtractBacground,
     "Image RemoveBackground(Image image [number backgroundConstant, number peakWidth] )\n\tTries to Fit the background and subtracts it from the image.\n\tReturns the background image and the constant background"},
    {"removeclosepeaks", call_RemoveClosePeaks,
     "void RemoveClosePeaks(Image theImage,number closestDistance = 3pixels)\n\tRemoves peaks that are too close. Keeps the last one encountered"},
    {"removeramp", call_FitAndSubtractRamp,
     "number RemoveRamp(Image image [, number peakWidth=-1] )\n\tTries to Fit a ramp to the background and subtracts it from the image.\n\tReturns the constant background value\n\tIf peakWidth = 0, a ramp is fitted to the whole image, -1 uses the outer perimeter"},
    {"saveimage", call_saveimage,
     "void SaveImage(Image theImage)\n\tSaves the specified image.\n\tThe Image must have a path and name associated with it\nvoid SaveImage(Image theImage,String filename [number type (default:Floating Point Tiff) 1-ascii ; 2-binary ; 3-8bit-Tiff ; 4-16Bit Tiff ; 5-Floating Point Tiff ; 6-MAL Input file ; 7-MRC File)\n\tSaves the image to filename"},
    {"savepeaks", call_SavePeaks,
     "void SavePeaks(image theImage, string fileName [, number type = 1])\n\tSave Peaks as Text file (type = 1) or Quorvalis file (type = 2)"},
    {"savepeakswithdialog", call_SavePeaksWithDialog,
     "void SavePeaksWithDialog(image theImage[, number type = 1])\n\tSave Peaks as Text file (type = 1) or Quorvalis file (type = 2)\n\tFilename is chosen through dialog"},
    {"selectannotation", call_SelectAnnotation,
     "SelectAnnotation()", true},
    {"setannotationbackground", call_SetAnnotationBackground,
     "SetAnnotationBackground()", true},
    {"setannotationface", call_SetAnnotationFace,
     "SetAnnotationFace()", true},
    {"setannotationfont", call_SetAnnotationFont,
     "SetAnnotationFont()", true},
    {"setannotationjustification", call_SetAnnotationJustification,
     "SetAnnotationJustification()", true},
    {"setannotationrect", call_SetAnnotationRect,
     "SetAnnotationRect()", true},
    {"setannotationsize", call_SetAnnotationSize,
     "SetAnnotationSize()", true},
    {"setdirectory", call_setdirectory,
     "void SetDirectory(string fullpathname) - Sets the directory through the path\nvoid SetDirectory() - Sets the directory using a dialog"},
    {"setpeaklist", call_SetPeakList,
     "void SetPeakList(Image theImage, Image peaklist)\n\tSets the peaks in an image from a peak image"},
    {"shiftwavefocus", call_ShiftWaveFocus,
     "void ShiftWaveFocus(compleximage wave, number focusShift [, number voltage[kv] = 300] [, number samplingx [A] = 0.2] [, number samplingy [A] = samplingx])\n\tShifts the wave by a given focus distance"},
    {"subtractbackground", call_FitAndSubtractBacground,
     "Image SubtractBackground(Image image [number backgroundConstant, number peakWidth] )\n\tTries to Fit the background and subtracts it from the image.\n\tReturns the background image and the constant background"},
    {"subtractramp", call_FitAndSubtractRamp,
     "number SubtractRamp(Image image [, number peakWidth] )\n\tTries to Fit a ramp to the background and subtracts it from the image.\n\tReturns the constant background value"},
    {"thresholdpeakswithmotif", call_ThresholdPeaksUsingPeakMotif,
     "void call_ThresholdPeaksUsingPeakMotif(Image3D image [, float thresholdValue = 0.9])"},
    {"validannotation", call_ValidAnnotation,
     "ValidAnnotation()", true},
};

}  // namespace

// MutableTable copies these rows on its first use, and handlers installed later go into the copy.
// This array stays as written, so reading it does not tell whether a function has been bound.
std::span<const TBuiltinFunction> WaitingBuiltins() { return kWaitingRows; }

}  // namespace qrvs::script
