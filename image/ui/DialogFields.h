#pragma once
// Reading and writing the number fields of the image dialogs. Numbers are read as the C library
// reads them: the leading number of the text, 0 when there is none.

#include <string>

class TWindow;

double FieldNumber(const TWindow& dialog, int item);  // as atof
long FieldInteger(const TWindow& dialog, int item);   // as atol
void SetFieldInteger(TWindow& dialog, int item, long value);
// Makes the control active or inactive.
void ActivateItem(TWindow& dialog, int item, bool active);
