#pragma once
// Warnings: messages of failures the user must act on (a file that could not be saved), shown
// with the warning icon. They take the road of the messages (app/UserMessages.h): from another
// thread they wait for the next poll, and where no warning sink is installed they go to the
// message sink.

#include <functional>
#include <string_view>

void PutWarning(std::string_view text);
// Installs where PutWarning goes (empty: to the message sink) and returns the previous one.
std::function<void(std::string_view)> InstallWarningSink(std::function<void(std::string_view)> sink);
