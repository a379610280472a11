#include "imagewindow/ImageCommandTable.h"
#include "quorvalisx/QuorvalisSubsystems.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string IdText(platform::FourCharCode id) {
  std::string text(4, ' ');
  for (int k = 0; k < 4; ++k) text[std::size_t(k)] = char((id >> (8 * (3 - k))) & 0xff);
  return text;
}

// The program's wiring gives every command of the image window's menus an action: a row left
// without one would be a menu item that can never work.
TEST(QuorvalisSubsystems, EveryImageCommandHasAnActionOnceInstalled) {
  InstallQuorvalisSubsystems();
  std::string missing;
  for (const TImageCommand& command : ImageCommands())
    if (!command.absorbed && !command.action) missing += " '" + IdText(command.id) + "'";
  EXPECT_EQ(missing, "") << "image commands with no action";
  ASSERT_NE(FindImageCommand(platform::FourChar("fpks")), nullptr);
  EXPECT_TRUE(FindImageCommand(platform::FourChar("fpks"))->action);
}

}  // namespace
