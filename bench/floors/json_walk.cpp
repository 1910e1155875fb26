#include "floors/json_walk.h"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ov::bench {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::uint64_t walk(element value) {
  switch (value.type()) {
    case element_type::ARRAY: {
      std::uint64_t sum = 1;
      const simdjson::dom::array items = value.get_array().value_unsafe();
      for (element item : items) sum += walk(item);
      return sum;
    }
    case element_type::OBJECT: {
      std::uint64_t sum = 2;
      const simdjson::dom::object fields = value.get_object().value_unsafe();
      for (auto field : fields) {
        sum += field.key.size() + static_cast<unsigned char>(field.key.empty() ? 0 : field.key[0]);
        sum += walk(field.value);
      }
      return sum;
    }
    case element_type::STRING: {
      const std::string_view text = value.get_string().value_unsafe();
      return text.size() + (text.empty() ? 0 : static_cast<unsigned char>(text.back()));
    }
    case element_type::INT64:
      return static_cast<std::uint64_t>(value.get_int64().value_unsafe());
    case element_type::UINT64:
      return value.get_uint64().value_unsafe();
    case element_type::DOUBLE: {
      const double d = value.get_double().value_unsafe();
      std::uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return bits;
    }
    case element_type::BOOL:
      return value.get_bool().value_unsafe() ? 3 : 4;
    case element_type::NULL_VALUE:
      return 5;
  }
  return 0;
}

// The whole file in one read into a buffer kept from one call to the next,
// with the padding the parser reads past the end: no copy, and no fresh
// pages to fault in.
bool readPadded(const std::string& path, std::vector<char>& buffer, std::size_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  size = ok ? static_cast<std::size_t>(st.st_size) : 0;
  if (ok && buffer.size() < size + simdjson::SIMDJSON_PADDING) {
    buffer.resize(size + simdjson::SIMDJSON_PADDING);
  }
  std::size_t done = 0;
  while (ok && done < size) {
    const ssize_t n = ::read(fd, buffer.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::optional<std::uint64_t> walkJsonFile(const std::string& path) {
  // The parser and the buffer are kept from one document to the next, as a
  // reader that cares would keep them.
  thread_local simdjson::dom::parser parser;
  thread_local std::vector<char> buffer;
  std::size_t size = 0;
  if (!readPadded(path, buffer, size)) return std::nullopt;
  auto root = parser.parse(buffer.data(), size, /*realloc_if_needed=*/false);
  if (root.error()) return std::nullopt;
  return walk(root.value_unsafe());
}

}  // namespace ov::bench
