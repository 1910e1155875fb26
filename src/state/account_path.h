// Path arithmetic on "/"-separated texts, by the rules of the platform's
// string path operations.  Purely textual: nothing is looked up on disk.
#pragma once

#include <string>
#include <string_view>

namespace ov {

/// The path without its last component: trailing "/" are disregarded, the
/// parent of "/x" and of "/" is "/", and a text without "/" has the empty
/// parent.
std::string deletingLastPathComponent(std::string_view path);

/// The last component, trailing "/" disregarded; "/" for the root.
std::string lastPathComponent(std::string_view path);

/// The last component's extension, without the point: empty when its only
/// point begins or ends it, or when there is none.
std::string pathExtension(std::string_view path);

/// The path without the extension of its last component and its point.
std::string deletingPathExtension(std::string_view path);

/// `base` and `component` joined by exactly one "/".
std::string appendingComponent(std::string_view base, std::string_view component);

}  // namespace ov
