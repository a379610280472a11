// A class that the program never makes, kept whole by one line of the uncalled-function check's
// test.
#pragma once

class TSpare {
public:
  void Spare();
  void Extra();
};
