// Overloads for the uncalled-function check's own test (ctest UncalledOverloadsApart): each name
// has a form that main reaches and, for some, a form that nothing reaches. The check must report
// exactly the unreached forms, though a reached one shares their name.
#pragma once

#include <functional>

using TModel = std::function<void(double x, double* y)>;

// Reached: the list form. Not reached: the flag form.
void Fit(double a[], int ma, int list[], int mfit, const TModel& model);
void Fit(double a[], int flags[], int ma, const TModel& model);

// Both reached, one through its default argument.
int Scale(int x, int factor = 2);
double Scale(double x);

// Reached: the template, for double. Not reached: the form for int.
template <class T>
T Twice(T x) {
  return x + x;
}
int Twice(int x);

class TBox {
public:
  TBox();
  explicit TBox(int n);
  // One accessor in two constnesses: main uses the non-const one.
  int& At(int k) { return mCells[k]; }
  int At(int k) const { return mCells[k]; }

private:
  int mCells[4] = {};
};

template <class T>
class TList {
public:
  // Reached: adding one entry. Not reached: adding another list.
  void Add(const T& x) { mLast = x; }
  void Add(const TList& other) { mLast = other.mLast; }

private:
  T mLast{};
};
