#pragma once
// What the simulation asks of its display window: a display object it made (a kinematical
// pattern, a computed diffraction pattern) is placed there, owned by the window's object list,
// and made a listener of the window's commander, so that the window's later commands ('obin'
// and the like) reach it. Until connected, placed objects are dropped.

#include <functional>
#include <memory>

class TObject;

struct TSimulationDisplayHooks {
  std::function<void(std::unique_ptr<TObject>)> placeObject;
};

TSimulationDisplayHooks InstallSimulationDisplayHooks(TSimulationDisplayHooks hooks);
const TSimulationDisplayHooks& SimulationDisplayHooks();
// Through the connected hook; the object is deleted when nothing is connected.
void PlaceSimulationDisplayObject(std::unique_ptr<TObject> object);
