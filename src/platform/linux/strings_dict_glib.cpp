// Reading stringsdict files with GLib's markup parser, which checks that
// the text is well-formed XML (and UTF-8) and decodes its entities.
#include <glib.h>

#include <memory>
#include <vector>

#include "platform/strings_dict.h"

namespace ov::platform {
namespace {

constexpr std::string_view kFormatKey = "NSStringLocalizedFormatKey";
constexpr std::string_view kSpecTypeKey = "NSStringFormatSpecTypeKey";
constexpr std::string_view kPluralRuleType = "NSStringPluralRuleType";

// The part of a property list that a plural table uses: dictionaries and
// strings; any other value is kept as "other" and never read.
struct Node {
  enum class Kind { dict, string, other } kind = Kind::other;
  std::string text;
  struct Entry;
  std::vector<Entry> entries;      // a dictionary's, in the file's order
  std::optional<std::string> key;  // while parsed: what the next value goes under

  const Node* find(std::string_view key) const;
};

struct Node::Entry {
  std::string key;
  Node value;
};

const Node* Node::find(std::string_view name) const {
  for (const auto& entry : entries) {
    if (entry.key == name) return &entry.value;
  }
  return nullptr;
}

// The parse as it goes: the open dictionaries, innermost last.
struct Parse {
  std::vector<Node> open;
  std::string text;
  bool inKey = false;
  bool inText = false;
  int ignored = 0;  // depth inside a value that is neither dict nor string
  std::optional<Node> root;
};

void fail(GError** error, const char* message) {
  g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, message);
}

// A finished value goes to the dictionary around it, under its key, or is
// the document's top value.
void place(Parse& p, Node value, GError** error) {
  if (p.open.empty()) {
    if (p.root) return fail(error, "more than one top value");
    p.root = std::move(value);
    return;
  }
  Node& parent = p.open.back();
  if (!parent.key) return fail(error, "a value without a key");
  parent.entries.push_back({std::move(*parent.key), std::move(value)});
  parent.key.reset();
}

void start(GMarkupParseContext*, const gchar* name, const gchar**, const gchar**, gpointer data,
           GError** error) {
  auto& p = *static_cast<Parse*>(data);
  const std::string_view element(name);
  if (p.ignored) {
    ++p.ignored;
    return;
  }
  if (p.inKey || p.inText) return fail(error, "an element inside a text");
  if (element == "plist") {
    if (!p.open.empty() || p.root) fail(error, "plist inside a value");
    return;
  }
  if (!p.open.empty() && element != "key" && !p.open.back().key) {
    return fail(error, "a value without a key");
  }
  if (element == "dict") {
    p.open.push_back(Node{Node::Kind::dict, {}, {}, {}});
  } else if (element == "key") {
    if (p.open.empty() || p.open.back().key) return fail(error, "a key out of place");
    p.inKey = true;
    p.text.clear();
  } else if (element == "string") {
    p.inText = true;
    p.text.clear();
  } else {
    p.ignored = 1;
  }
}

void end(GMarkupParseContext*, const gchar* name, gpointer data, GError** error) {
  auto& p = *static_cast<Parse*>(data);
  const std::string_view element(name);
  if (p.ignored) {
    if (--p.ignored == 0) place(p, Node{}, error);
    return;
  }
  if (element == "plist") return;
  if (element == "key") {
    p.inKey = false;
    p.open.back().key = std::move(p.text);
  } else if (element == "string") {
    p.inText = false;
    place(p, Node{Node::Kind::string, std::move(p.text), {}, {}}, error);
  } else if (element == "dict") {
    if (p.open.back().key) return fail(error, "a key without a value");
    Node done = std::move(p.open.back());
    p.open.pop_back();
    place(p, std::move(done), error);
  }
  p.text.clear();
}

void text(GMarkupParseContext*, const gchar* bytes, gsize length, gpointer data, GError**) {
  auto& p = *static_cast<Parse*>(data);
  if (p.inKey || p.inText) p.text.append(bytes, length);
}

// A key's entry, when its value is a dictionary with a format.
std::optional<PluralEntry> entryOf(const Node& value) {
  if (value.kind != Node::Kind::dict) return std::nullopt;
  const Node* format = value.find(kFormatKey);
  if (!format || format->kind != Node::Kind::string) return std::nullopt;
  PluralEntry entry;
  entry.format = format->text;
  for (const auto& [name, variable] : value.entries) {
    if (variable.kind != Node::Kind::dict) continue;
    const Node* type = variable.find(kSpecTypeKey);
    if (!type || type->kind != Node::Kind::string || type->text != kPluralRuleType) continue;
    auto& texts = entry.variables[name];
    for (const auto& [category, text] : variable.entries) {
      if (text.kind != Node::Kind::string || category.starts_with("NSString")) continue;
      texts[category] = text.text;
    }
  }
  return entry;
}

}  // namespace

std::optional<PluralTable> parseStringsDict(std::string_view bytes) {
  static const GMarkupParser parser{start, end, text, nullptr, nullptr};
  Parse parse;
  std::unique_ptr<GMarkupParseContext, decltype(&g_markup_parse_context_free)> context(
      g_markup_parse_context_new(&parser, G_MARKUP_PREFIX_ERROR_POSITION, &parse, nullptr),
      &g_markup_parse_context_free);
  GError* error = nullptr;
  const bool parsed = bytes.size() <= static_cast<std::size_t>(G_MAXSSIZE) &&
                      g_markup_parse_context_parse(context.get(), bytes.data(),
                                                   static_cast<gssize>(bytes.size()), &error) &&
                      g_markup_parse_context_end_parse(context.get(), &error);
  if (error) g_error_free(error);
  if (!parsed || !parse.root || parse.root->kind != Node::Kind::dict) return std::nullopt;
  PluralTable table;
  for (const auto& [key, value] : parse.root->entries) {
    if (auto entry = entryOf(value)) table[key] = std::move(*entry);
  }
  return table;
}

}  // namespace ov::platform
