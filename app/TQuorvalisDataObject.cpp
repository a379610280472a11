/*
 * Stores the file path and window it is given; construction reads nothing, so Success() stays
 * false.
 */
#include "app/TQuorvalisDataObject.h"

TQuorvalisDataObject::TQuorvalisDataObject(const std::filesystem::path& file,
                                           TDisplayWindow* window)
    : mFileSpec(file), mWindow(window) {}

TQuorvalisDataObject::~TQuorvalisDataObject() = default;
