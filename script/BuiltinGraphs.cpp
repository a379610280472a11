// Graphs from scripts: their handlers live with the windows (script/ui).
#include "script/BuiltinTable.h"
#include "script/TBuiltinCall.h"

namespace qrvs::script {
namespace {


// ---- Rows whose handlers the window layer binds ---------------------------------------------------

constexpr BuiltinHandler call_AddCirclesToGraph = nullptr;
// Like its neighbours, this constant is null, and calling through it would be undefined behaviour.
// It gives its row a named handler entry without any graph code being needed here.
constexpr BuiltinHandler call_AddCircleToGraph = nullptr;
constexpr BuiltinHandler call_AddGraphToGraph = nullptr;
constexpr BuiltinHandler call_graphxy = nullptr;
constexpr BuiltinHandler call_SetGraphColors = nullptr;

// The names graph and graphxy each appear twice, once for a complex image and once for separate x
// and y images. All four rows use the same handler constant, and the two rows of a name differ
// only in their help text, so a lookup by name alone cannot tell the forms apart. Every row ends
// with true, matching its null handler.
const TBuiltinFunction kGraphRows[] = {
    {"addcirclestograph", call_AddCirclesToGraph,
     "void AddCircleToGraph(image graphwindow, image circles [ , image colors])\n\timage circles(3,numCircles) contains x,y, and r for each circle\n\tOptional image colors(3,numCircles) contains red,green, and blue components for each circle", true},
    {"addcircletograph", call_AddCircleToGraph,
     "void AddCircleToGraph(image graphwindow,number x0, number y0, number r [, number red (0-1), number green (0-1), number blue (0-1)])", true},
    {"addgraphtograph", call_AddGraphToGraph,
     "void AddGraphToGraph(image graphwindow,image graphToAdd)", true},
    {"graph", call_graphxy,
     "void Graph(compleximage xy [, string unitx = pixels] [, string unity = pixels][ , string windowname = untitled])\n\tGraphs y vs x, x in real part, y in complex part", true},
    {"graph", call_graphxy,
     "void Graph(image x, image y [, string unitx = pixels] [, string unity = pixels][ , string windowname = untitled])\n\tGraphs y vs x", true},
    {"graphxy", call_graphxy,
     "void GraphXY(compleximage xy, string unitx = pixels] [, string unity = pixels][ , string windowname = untitled])\n\tGraphs y vs x, x in real part, y in complex part", true},
    {"graphxy", call_graphxy,
     "void GraphXY(image x, image y [, string unitx = pixels] [, string unity = pixels][ , string windowname = untitled])\n\tGraphs y vs x", true},
    {"setgraphcolors", call_SetGraphColors,
     "void SetGraphColors(image graphwindow, image colors)\n\timage colors(3,numGraphs) contains red,green, and blue components for each graph to be set", true},
};

}  // namespace

// The array outlives the call, so the returned view may be kept. Its length counts rows, not
// distinct names: the repeated graph and graphxy entries are included.
std::span<const TBuiltinFunction> GraphBuiltins() { return kGraphRows; }

}  // namespace qrvs::script
