#pragma once
// The one answer set of every question about unsaved changes: Save, Don't Save, Cancel.
// Cancel never discards anything.

enum class SaveAnswer : short { kCancel = 0, kSave = 1, kDontSave = 2 };
