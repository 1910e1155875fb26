// File URLs: standardising twice changes nothing, and a standardised URL
// reads back as itself; the same for the URL of any path.
#include "check.h"
#include "platform/file_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov::fuzz::require;
  using ov::platform::FileUrl;
  const std::string_view text = ov::fuzz::text(data, size);
  const auto check = [](const FileUrl& url) {
    const FileUrl once = url.standardized();
    require(once.standardized() == once, "standardising twice changes nothing");
    require(FileUrl::parse(once.text()) == once, "a standardised URL reads as itself");
    require(FileUrl::fromPath(once.path(), once.isDirectory()).standardized() == once,
            "a standardised URL and its path agree");
  };
  if (const auto url = FileUrl::parse(text)) check(*url);
  // No file system has a path with a NUL in it, and no file URL names one.
  if (!text.empty() && text.find('\0') == std::string_view::npos) check(FileUrl::fromPath(text));
  return 0;
}
