#pragma once
// What a reader of an outside file gives back: what it read, or why it refused the file, in the
// words the user is to read. The reader says nothing itself: the caller that asked for the file
// tells the refusal once (app/UserMessages.h, TellRefusal) or passes it on, as a script's error.
// Qt-free.

#include <string>

template <typename T>
struct TReadOrRefusal {
  T value{};
  std::string refusal;  // empty when the file was read

  static TReadOrRefusal Refused(const std::string& why) {
    TReadOrRefusal result;
    result.refusal = why;
    return result;
  }
};
