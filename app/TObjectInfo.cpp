/*
 * Show hands the stored text to WriteStatus unchanged, even when empty.
 */
#include "app/TObjectInfo.h"

#include "app/UserMessages.h"

void TObjectInfo::Show() { WriteStatus(mInfoText); }
