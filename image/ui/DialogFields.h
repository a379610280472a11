#pragma once
// Reading and writing the number fields of the image dialogs. A field's number is its whole text
// (spaces aside) read in the C locale, 0 when that is no number: a dialog that must not go on with
// such text refuses it at OK (TNibDialog::RequireNumber).

#include <string>

class TWindow;

double FieldNumber(const TWindow& dialog, int item);
// A whole number ("3" or "3.0") within the range of a 32-bit int, else 0.
long FieldInteger(const TWindow& dialog, int item);
void SetFieldInteger(TWindow& dialog, int item, long value);
// Makes the control active or inactive.
void ActivateItem(TWindow& dialog, int item, bool active);
