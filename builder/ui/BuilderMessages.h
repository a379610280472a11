#pragma once
// The builder's message box (dialog 5000: the text in item 2, OK item 1) and its atom-limit
// message (dialog 5001: the limit in item 3), each a platform alert when its layout is missing,
// and the installation of both as the hooks of the program state.

#include <cstdint>
#include <string_view>

namespace qrvs::builder {

class TBuilderState;

// Shows the text and returns when OK (item 1) is pressed.
void ShowMessage(std::string_view text);
// Tells the user that an atom table is full at maxAtoms atoms.
void TooManyAtoms(std::int32_t maxAtoms);
// The state's message, atom-limit and duplicate-site hooks reach these dialogs (the last the
// crystal windows' duplicate-site alert).
void InstallBuilderMessageHooks(TBuilderState& state);

}  // namespace qrvs::builder
