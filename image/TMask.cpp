#include "image/TMask.h"

#include "numeric/TArray.h"

std::unique_ptr<TArray> TMask::GetMask(const TImage&) const { return nullptr; }
