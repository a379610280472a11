#pragma once
// A count of the messages model code has put to the user (app/UserMessages.h).

#include <cstdint>

// How many messages PutMessage has been given so far, from any thread: whether work just run
// has told the user something.
std::uint64_t MessagesPut();
