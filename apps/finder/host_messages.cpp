/*
 * Reads one line into the HostMessage that its "msg" field names. The checks run from the outside
 * in: JSON, object, "msg", then the fields of that message, the common ones through urlField and
 * wholeField. The first failure fills error and returns nothing; fields a message does not use are
 * ignored.
 */
#include "finder/host_messages.h"

#include "platform/json.h"
#include "platform/json_writer.h"

namespace ov::apps {
namespace {

using platform::json::Value;

// Tells a missing or non-string field from a string that does not parse, and quotes the text only
// in the second case. On success error is left as it was.
std::optional<platform::FileUrl> urlField(const Value& message, const char* key,
                                          std::string& error) {
  auto value = message.field(key);
  auto text = value ? value->string() : std::nullopt;
  if (!text) {
    error = std::string("\"") + key + "\" is missing or not a string";
    return std::nullopt;
  }
  auto url = platform::FileUrl::parse(*text);
  if (!url) error = std::string("\"") + key + "\" is not a file URL: " + std::string(*text);
  return url;
}

std::optional<std::int64_t> wholeField(const Value& message, const char* key, std::string& error) {
  auto value = message.field(key);
  auto number = value ? value->int64() : std::nullopt;
  if (!number) error = std::string("\"") + key + "\" is missing or not a whole number";
  return number;
}

}  // namespace

std::optional<HostMessage> readHostMessage(std::string_view line, std::string& error) {
  // Each thread reuses one document for all its lines, so two threads never parse into the same
  // one.
  thread_local platform::json::Document document;
  auto root = document.parse(line);
  if (!root) {
    error = "not a JSON document";
    return std::nullopt;
  }
  if (root->kind() != Value::Kind::object) {
    error = "not a JSON object";
    return std::nullopt;
  }
  auto msgValue = root->field("msg");
  auto msg = msgValue ? msgValue->string() : std::nullopt;
  if (!msg) {
    error = "\"msg\" is missing or not a string";
    return std::nullopt;
  }
  if (*msg == "begin" || *msg == "end" || *msg == "badge") {
    auto url = urlField(*root, "url", error);
    if (!url) return std::nullopt;
    if (*msg == "begin") return Begin{std::move(*url)};
    if (*msg == "end") return End{std::move(*url)};
    return Badge{std::move(*url)};
  }
  if (*msg == "menu") {
    auto kind = wholeField(*root, "kind", error);
    if (!kind) return std::nullopt;
    MenuRequest request{*kind, std::nullopt};
    auto selection = root->field("selection");
    // A missing or null selection stays nullopt while [] becomes an empty vector, so the two can
    // be told apart.
    if (selection && !selection->isNull()) {
      std::vector<platform::FileUrl> urls;
      std::size_t index = 0;
      const bool ok = selection->forEach([&](const Value& item) {
        auto text = item.string();
        auto url = text ? platform::FileUrl::parse(*text) : std::nullopt;
        if (!url) {
          // Counted from 0: a bad second item is reported as selection[1].
          error = "\"selection[" + std::to_string(index) + "]\" is not a file URL";
          return false;
        }
        ++index;
        urls.push_back(std::move(*url));
        return true;
      });
      if (!ok) {
        // No text yet means that the callback refused no item and forEach itself failed. This
        // needs error to be empty on entry, or an old text would stay.
        if (error.empty()) error = "\"selection\" is not an array";
        return std::nullopt;
      }
      request.selection = std::move(urls);
    }
    return request;
  }
  if (*msg == "run") {
    auto tag = wholeField(*root, "tag", error);
    if (!tag) return std::nullopt;
    return Run{*tag};
  }
  if (*msg == "sync") {
    auto id = root->field("id");
    platform::json::Writer w;
    // The id is kept as JSON text, so "7" keeps its quotes and 7 has none, and the answer can
    // embed it unchanged.
    if (auto text = id ? id->string() : std::nullopt) {
      w.string(*text);
    } else if (auto whole = id ? id->int64() : std::nullopt) {
      w.integer(*whole);
    } else {
      error = "\"id\" is missing or not a string or whole number";
      return std::nullopt;
    }
    return Sync{w.take()};
  }
  if (*msg == "ping") return Ping{};
  error = "unknown message \"" + std::string(*msg) + "\"";
  return std::nullopt;
}

}  // namespace ov::apps
