#pragma once
// The number text lives in the Qt-free base (app/EncodeNumber.h), where the script interpreter
// uses it too; this header keeps the window code's include working.
#include "app/EncodeNumber.h"
