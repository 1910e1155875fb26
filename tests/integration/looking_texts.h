// What looking.json and a listening companion say of a list of shown
// folders, for the tests of several hosts on one container.
#pragma once

#include <string>
#include <vector>

namespace ov::testing {

// looking.json as the hosts write it: slashes escaped.
inline std::string fileJson(const std::vector<std::string>& folders) {
  std::string out = "[";
  for (const auto& folder : folders) {
    if (out.size() > 1) out += ",";
    std::string escaped;
    for (char c : folder) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    out += "\"" + escaped + "\"";
  }
  return out + "]";
}

// The listener's line for a look notification.
inline std::string heard(const std::vector<std::string>& folders) {
  std::string list;
  for (const auto& folder : folders) list += (list.empty() ? "\"" : ",\"") + folder + "\"";
  return R"({"notification":"look","looking":[)" + list + "]}";
}

}  // namespace ov::testing
