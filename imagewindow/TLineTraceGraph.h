#pragma once
// What a line trace needs of the graph window that plots its profile. The graph windows (graph/,
// a layer above the image windows) implement it; the trace opens its graph through the maker
// that the window services install at start-up. Without a maker a trace keeps its profile and
// shows no graph.

#include <functional>

class TLineTrace;

class TLineTraceGraph {
public:
  virtual ~TLineTraceGraph() = default;
  // Takes over the trace's present profile and plots that trace from now on.
  virtual void Update(TLineTrace* trace) = 0;
  // Redraws; with true the plotted ranges first follow the data.
  virtual void DoUpdate(bool resetRange) = 0;
  // The trace goes away: the graph keeps the last profile it showed and forgets the trace.
  virtual void ForgetLineTrace(TLineTrace* trace) = 0;
};

// Opens a graph window plotting the trace and returns it, or null.
using TLineTraceGraphMaker = std::function<TLineTraceGraph*(TLineTrace*)>;
// Installs the maker and returns the previous one.
TLineTraceGraphMaker InstallLineTraceGraphMaker(TLineTraceGraphMaker maker);
TLineTraceGraph* MakeLineTraceGraph(TLineTrace* trace);
