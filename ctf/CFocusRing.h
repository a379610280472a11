#pragma once
// One ring marker of the defocus window: the Thon ring of extremum index n (odd; negative on the
// underfocus branch) for a focus, where it lies in frequency, how far it may be dragged, and the
// focus a drag to another frequency stands for. The window draws it from these values.

struct CTFRecord;

class CFocusRing {
public:
  CFocusRing(const CTFRecord& record, short index);

  // Moves the ring to the record's focus, Cs and voltage (a non-zero index replaces the index).
  void Update(const CTFRecord& record, short index);
  // Moves the ring to another focus.
  void Update(float focus, short index);
  // Drags the ring to frequency q [1/Å]: false (nothing changed) at or beyond the limit or at
  // q ≤ 0; otherwise the ring's focus becomes the one that puts it at q.
  bool DragTo(float q);

  short Index() const { return mIndex; }
  float Q() const { return mQ; }  // [1/Å]; 999 when the ring has no position
  bool Shown() const { return mQ <= mQLimit; }
  float Focus() const { return mFocus; }  // [Å]

private:
  void Place();
  short mIndex;
  float mQ = 999.0f;
  float mQLimit = 2.0f;
  float mCsA = 0;          // [Å]
  float mWavelength = 0;  // [Å]
  float mFocus = 0;       // [Å]
  float mVoltage = 0;     // [kV]
};
