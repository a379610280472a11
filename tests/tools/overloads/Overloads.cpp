/*
 * Defines the overloads and a main whose argument types decide which of them are called.
 */
#include "Overloads.h"

void Fit(double a[], int ma, int list[], int mfit, const TModel& model) {
  for (int k = 0; k < mfit && k < ma; ++k) model(a[list[k]], &a[list[k]]);
}

void Fit(double a[], int flags[], int ma, const TModel& model) {
  for (int k = 0; k < ma; ++k)
    if (flags[k]) model(a[k], &a[k]);
}

int Scale(int x, int factor) { return x * factor; }

double Scale(double x) { return x * 2; }

int Twice(int x) { return 2 * x; }

TBox::TBox() = default;

TBox::TBox(int n) { mCells[0] = n; }

int main() {
  double a[2] = {1, 2};
  int list[1] = {1};
  Fit(a, 2, list, 1, [](double x, double* y) { *y = x + 1; });
  TBox box(3);
  // Scale(2) takes the default factor and gives 4, Scale(0.5) gives 1.0 and Twice(1.5) gives 3.0,
  // so the cell becomes 8.
  box.At(1) = Scale(2) + static_cast<int>(Scale(0.5)) + static_cast<int>(Twice(1.5));
  TList<int> entries;
  entries.Add(box.At(1));
  return 0;
}
