#include "script/ui/GraphBuiltins.h"

#include "graph/TGraphWindow.h"
#include "graph/TGraphicsCircle.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "script/BuiltinTable.h"
#include "script/ScriptErrors.h"
#include "script/TBuiltinCall.h"
#include "script/TScriptInterpreter.h"
#include "platform/FormatText.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace qrvs::script_ui {
namespace {

using script::TBuiltinCall;
using script::ThrowScriptText;
using script::TVariable;

// The graph window whose data image the variable named by the first argument holds; null when
// the variable holds no image (the call then does nothing).
TGraphWindow* NamedGraphWindow(TBuiltinCall& call, const std::string& notAnImage) {
  const TVariable* v = call.Variable(0);
  if (v == nullptr || !v->IsImageType()) ThrowScriptText(notAnImage);
  if (v->mImage == nullptr) return nullptr;
  TObjectWindow* shown = v->mImage->GetWindow();
  if (shown == nullptr) ThrowScriptText("The specified image/graph is not yet displayed. It must have a window");
  const auto* window = dynamic_cast<TWindow*>(shown);
  auto* graph = dynamic_cast<TGraphWindow*>(shown);
  if (window == nullptr || graph == nullptr || window->WindowType() != TGraphWindow::kWindowType)
    ThrowScriptText("The specified image/graph is not a graph window");
  return graph;
}

// The image held by the variable that argument i names (a table of rows); null when it holds
// none. Any other argument is refused with the text.
const TImage* TableArgument(TBuiltinCall& call, std::size_t i, const std::string& notAnImage) {
  const TVariable* v = call.Variable(i);
  if (v == nullptr || !v->IsImageType()) ThrowScriptText(notAnImage);
  return v->mImage;
}

// A table read by columns 0 to 2 of each row.
void RequireThreeColumns(const TImage& table, const char* what) {
  if (table.mData->mWidth < 3)
    ThrowScriptText(platform::FormatText("%s must be an image 3 pixels wide, one row for each", what));
}

// A colour component given in 0 … 1, as 16 bits: rounded half away from zero and taken modulo
// 65536, as the graph's own colour table takes them; a value that is no number gives 0.
std::uint16_t Component(float fraction) {
  const double scaled = numeric::RoundHalfAway(fraction * 65535.0f);
  if (!std::isfinite(scaled)) return 0;
  double wrapped = std::fmod(scaled, 65536.0);
  if (wrapped < 0) wrapped += 65536.0;
  return static_cast<std::uint16_t>(wrapped);
}

float TableValue(const TImage& table, long column, long row) {
  const TArray& a = *table.mData;
  const long at = row * a.mWidth + column;
  return a.mIsComplex ? a.mData[2 * at] : a.mData[at];
}

platform::RGBColor RowColor(const TImage& table, long row) {
  return {Component(TableValue(table, 0, row)), Component(TableValue(table, 1, row)),
          Component(TableValue(table, 2, row))};
}

void AddCircle(TGraphWindow& graph, float x, float y, float r, const platform::RGBColor& color) {
  auto* circle = new TGraphicsCircle(x, y, r, color, nullptr);
  graph.DisplayObjects().AddObject(circle);
  circle->SetWindow(&graph);
}

// addgraphtograph(graph, image): the image's rows become further curves of the graph.
bool call_AddGraphToGraph(TBuiltinCall& call) {
  call.Fetch(2);
  if (call.Count() < 2)
    ThrowScriptText("Wrong number of arguments to AddGraphToGraph(Image existingGraphWindow, image graphToAdd)");
  TGraphWindow* graph =
      NamedGraphWindow(call, "First argument to AddGraphToGraph is not associated with an image in a graphwindow");
  if (graph == nullptr) return call.ReturnNothing();
  const TImage* added = TableArgument(call, 1, "Second argument to AddGraphToGraph is not an image");
  TImage* before = graph->Image();
  graph->AddGraph(added);
  // The window holds its curves in a new data image now: the variables that named the window
  // by its old one name it by the new one (the old one is gone).
  if (graph->Image() != before) call.Interpreter().RebindImage(before, graph->Image());
  graph->DoUpdate(false);
  return call.ReturnNothing();
}

// setgraphcolors(graph, colors): row k of the table (red, green, blue in 0 … 1) colours curve k.
bool call_SetGraphColors(TBuiltinCall& call) {
  call.Fetch(3);
  if (call.Count() < 2) ThrowScriptText("Wrong number of arguments to SetGraphColors(Image graphWindow, image colors)");
  TGraphWindow* graph = NamedGraphWindow(call, "First argument to SetGraphColors is not an image");
  if (graph == nullptr) return call.ReturnNothing();
  const TImage* colors = TableArgument(call, 1, "Second argument to SetGraphColors is not an image");
  if (colors == nullptr) return call.ReturnNothing();
  RequireThreeColumns(*colors, "The colors of SetGraphColors");
  graph->SetGraphColors(colors->mData.get());
  return call.ReturnNothing();
}

// addcircletograph(graph, x0, y0, r [, red, green, blue]): one circle, red unless all three
// components are given.
bool call_AddCircleToGraph(TBuiltinCall& call) {
  call.Fetch(7);
  if (call.Count() < 4)
    ThrowScriptText("Wrong number of arguments to AddCircleToGraph(Image img, number x, number y, number rad)");
  TGraphWindow* graph = NamedGraphWindow(call, "First argument to AddCircleToGraph is not an image");
  if (graph == nullptr) return call.ReturnNothing();
  platform::RGBColor color{65535, 0, 0};
  if (call.Count() == 7) color = {Component(call.Number(4)), Component(call.Number(5)), Component(call.Number(6))};
  AddCircle(*graph, call.Number(1), call.Number(2), call.Number(3), color);
  graph->DoUpdate(false);
  return call.ReturnNothing();
}

// addcirclestograph(graph, circles [, colors]): one circle for each row (x, y, radius) of the
// table, coloured by the same row of the colours (red where there is none).
bool call_AddCirclesToGraph(TBuiltinCall& call) {
  call.Fetch(3);
  if (call.Count() < 2)
    ThrowScriptText("Wrong number of arguments to AddCirclesToGraph(Image img, image circles [, image colors])");
  TGraphWindow* graph = NamedGraphWindow(call, "First argument to AddCirclesToGraph is not an image");
  if (graph == nullptr) return call.ReturnNothing();
  const TImage* circles = TableArgument(call, 1, "Second argument to AddCirclesToGraph is not an image");
  const TImage* colors =
      call.Count() == 3 ? TableArgument(call, 2, "Third argument to AddCirclesToGraph is not an image") : nullptr;
  if (circles == nullptr) return call.ReturnNothing();
  RequireThreeColumns(*circles, "The circles of AddCirclesToGraph");
  if (colors != nullptr) RequireThreeColumns(*colors, "The colors of AddCirclesToGraph");
  const long colored = colors != nullptr ? colors->mData->mHeight : 0;
  for (long k = 0; k < circles->mData->mHeight; ++k) {
    const platform::RGBColor color = k < colored ? RowColor(*colors, k) : platform::RGBColor{65535, 0, 0};
    AddCircle(*graph, TableValue(*circles, 0, k), TableValue(*circles, 1, k), TableValue(*circles, 2, k), color);
  }
  graph->DoUpdate(false);
  return call.ReturnNothing();
}

}  // namespace

void InstallGraphBuiltins() {
  script::InstallBuiltinHandler("addgraphtograph", call_AddGraphToGraph);
  script::InstallBuiltinHandler("setgraphcolors", call_SetGraphColors);
  script::InstallBuiltinHandler("addcircletograph", call_AddCircleToGraph);
  script::InstallBuiltinHandler("addcirclestograph", call_AddCirclesToGraph);
}

}  // namespace qrvs::script_ui
