/*
 * Turns the choice of Option key into a word and back, and keeps that word as a line of text in
 * the preferences folder. Writing and parsing both take their words from OptionKeyName, so a
 * written choice reads back as itself. A reading starts at its defaults, and trouble with the file
 * only fills in its problem text.
 */
#include "platform/OptionKey.h"

#include <cctype>
#include <cstdint>
#include <system_error>

#include "platform/FileReplace.h"
#include "platform/WholeFile.h"

namespace platform {

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string_view OptionKeyName(OptionKey key) { return key == OptionKey::kSuperAlt ? "Super+Alt" : "Alt"; }

std::optional<OptionKey> ParseOptionKey(std::string_view text) {
  // Blanks go from the two ends only: " alt\n" is read as Alt, but "Super + Alt" matches neither
  // name.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  for (const OptionKey key : {OptionKey::kAlt, OptionKey::kSuperAlt})
    if (SameWord(text, OptionKeyName(key))) return key;
  return std::nullopt;
}

std::filesystem::path OptionKeyFile(const std::filesystem::path& preferencesFolder) {
  return preferencesFolder / "Option Key";
}

TOptionKeyReading ReadOptionKeyFile(const std::filesystem::path& preferencesFolder) {
  TOptionKeyReading reading;
  const std::filesystem::path file = OptionKeyFile(preferencesFolder);
  std::error_code error;
  // With the error code passed, a failed look at the file does not throw but counts as no file.
  if (!std::filesystem::exists(file, error)) return reading;
  // The choice is a word: a larger file is refused before it is read.
  constexpr std::uint64_t kMaxFileBytes = 64;
  std::string why;
  const std::optional<std::string> text = ReadWholeFile(file, kMaxFileBytes, &why);
  if (!text) {
    reading.problem = "it " + why;
  } else if (const std::optional<OptionKey> key = ParseOptionKey(*text)) {
    reading.key = *key;
  } else {
    reading.problem = "it holds neither \"Alt\" nor \"Super+Alt\"";
  }
  return reading;
}

bool WriteOptionKeyFile(const std::filesystem::path& preferencesFolder, OptionKey key, std::string* why) {
  std::error_code error;
  // The error is not looked at here: the replacement that follows decides the result and gives the
  // reason.
  std::filesystem::create_directories(preferencesFolder, error);
  return ReplaceFileContents(OptionKeyFile(preferencesFolder), std::string(OptionKeyName(key)) + "\n", why);
}

}  // namespace platform
