/*
 * Fetches a short text over HTTP and decides from it whether a later release exists.
 * DownloadVersionText returns the text whole or not at all, and IsLaterVersion takes it apart with
 * NextLine and LeadingNumber. Neither calls the other; the caller hands the text on.
 */
#include "app/ui/VersionCheck.h"

#include <curl/curl.h>

#include <charconv>
#include <cstdlib>
#include <memory>

namespace {

// The next line of the answer with leading blanks and line ends skipped; nothing at the end.
std::optional<std::string_view> NextLine(std::string_view& rest) {
  const auto start = rest.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) {
    rest = {};
    return std::nullopt;
  }
  rest.remove_prefix(start);
  const auto end = rest.find_first_of("\r\n");
  const std::string_view line = rest.substr(0, end);
  // The line end stays in rest for the next call to skip, so CR LF pairs and blank lines yield no
  // empty lines.
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return line;
}

// The leading decimal number of a line (a sign allowed, trailing text ignored).
std::optional<int> LeadingNumber(std::string_view line) {
  // from_chars takes a minus sign but no plus.
  if (!line.empty() && line.front() == '+') line.remove_prefix(1);
  // The short sets the range: 32767 is read, 32768 gives nothing.
  short value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc{} || end == line.data()) return std::nullopt;
  return value;
}

// Appends the bytes the transfer delivers; returning fewer than offered makes it fail.
std::size_t WriteMemoryCallback(char* data, std::size_t size, std::size_t count, void* buffer) {
  auto* text = static_cast<std::string*>(buffer);
  const std::size_t bytes = size * count;
  // The limit covers the whole answer, not one delivery: after 1000 bytes, 24 more pass and 25
  // fail.
  if (text->size() + bytes > kMaxVersionAnswerBytes) return 0;
  text->append(data, bytes);
  return bytes;
}

struct TCurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

bool IsLaterVersion(std::string_view answer, const TVersionNumber& running,
                    TVersionNumber* current) {
  std::optional<int> fields[3];
  for (auto& field : fields) {
    const auto line = NextLine(answer);
    if (!line) break;
    field = LeadingNumber(*line);
    if (!field) break;
  }
  if (!fields[0]) return false;
  current->mMajor = *fields[0];
  if (current->mMajor != running.mMajor) return false;
  if (!fields[1]) return false;
  current->mMinor = *fields[1];
  // The first differing field decides, so no third line is needed here: 3 and 5 against a running
  // 3.4.2 is later, while 3 and 4 alone is not.
  if (current->mMinor != running.mMinor) return current->mMinor > running.mMinor;
  if (!fields[2]) return false;
  current->mIncremental = *fields[2];
  return current->mIncremental > running.mIncremental;
}

std::optional<std::string> DownloadVersionText(const std::string& address) {
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return std::nullopt;
  std::optional<std::string> result;
  {
    // This block ends before curl_global_cleanup, so the handle is freed while the library is
    // still set up.
    std::unique_ptr<CURL, TCurlCleanup> handle(curl_easy_init());
    std::string text;
    if (handle) {
      CURL* curl = handle.get();
      curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &text);
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
      // Makes a status of 400 or more fail the transfer, so such an error page isn't taken for the
      // version text.
      curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
      if (curl_easy_perform(curl) == CURLE_OK && !text.empty()) result = std::move(text);
    }
  }
  curl_global_cleanup();
  return result;
}

TVersionNumber RunningVersion() {
  return {QRVS_VERSION_MAJOR, QRVS_VERSION_MINOR, QRVS_VERSION_INCREMENTAL};
}

std::optional<std::string> UpdateCheckAddress() {
  const char* address = std::getenv("QUORVALIS_UPDATE_URL");
  if (address == nullptr || *address == '\0') return std::nullopt;
  return std::string(address);
}

std::optional<std::string> UpdatePageAddress() {
  auto address = UpdateCheckAddress();
  if (!address) return std::nullopt;
  const auto slash = address->rfind('/');
  const auto scheme = address->find("//");
  // Cuts only at a slash beyond the two after the scheme: with "//" at 6 and no path, the last
  // slash is at 7 and the address stays whole.
  if (slash != std::string::npos && (scheme == std::string::npos || slash > scheme + 1)) address->resize(slash + 1);
  return address;
}
