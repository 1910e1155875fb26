/*
 * Splits and joins "/"-separated paths as plain text. The functions that take a path apart first
 * drop its trailing "/", so "/a/b/" and "/a/b" give the same answers, and the two extension
 * functions share one search so that they agree on where an extension starts.
 */
#include "state/account_path.h"

namespace ov {
namespace {

// The text without trailing "/", but "/" itself stays.
std::string_view trimmed(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// Where the last component's extension begins (after its point), or npos.
std::size_t extensionStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A point before the last component belongs to a folder: "/a.b/c" has no extension.
  if (dot == std::string_view::npos || dot < start) return std::string_view::npos;
  // Neither ".profile" nor "name." has an extension.
  if (dot == start || dot + 1 == path.size()) return std::string_view::npos;
  return dot + 1;
}

}  // namespace

std::string deletingLastPathComponent(std::string_view path) {
  path = trimmed(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  // Trimmed again because separators may be doubled: "a//b" leaves "a/", which becomes "a".
  std::string_view parent = trimmed(path.substr(0, slash));
  if (parent.empty()) return "/";
  return std::string(parent);
}

std::string lastPathComponent(std::string_view path) {
  path = trimmed(path);
  if (path == "/") return "/";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string pathExtension(std::string_view path) {
  path = trimmed(path);
  const std::size_t start = extensionStart(path);
  return start == std::string_view::npos ? "" : std::string(path.substr(start));
}

std::string deletingPathExtension(std::string_view path) {
  path = trimmed(path);
  const std::size_t start = extensionStart(path);
  // One less than the start drops the point too: "a.tar.gz" has its start at 6 and keeps "a.tar".
  return std::string(start == std::string_view::npos ? path : path.substr(0, start - 1));
}

std::string appendingComponent(std::string_view base, std::string_view component) {
  std::string out(base);
  if (out.empty() || out.back() != '/') out += '/';
  out += component;
  return out;
}

}  // namespace ov
