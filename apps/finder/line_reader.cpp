#include "finder/line_reader.h"

namespace ov::apps {

void LineReader::feed(std::string_view bytes) {
  // The lines handed out so far go; what is left is the start of one line.
  buffer_.erase(0, start_);
  scanned_ -= start_;
  start_ = 0;
  if (skipping_) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return;
    skipping_ = false;
    bytes.remove_prefix(end + 1);
  }
  buffer_.append(bytes);
}

std::optional<InputLine> LineReader::next() {
  const std::size_t end = buffer_.find('\n', scanned_);
  if (end == std::string::npos) {
    scanned_ = buffer_.size();
    if (buffer_.size() - start_ <= limit_) return std::nullopt;
    // Too long already: say so now and let its memory go, without waiting
    // for its end.
    std::string().swap(buffer_);
    start_ = scanned_ = 0;
    skipping_ = true;
    return InputLine{{}, true};
  }
  const std::string_view text(buffer_.data() + start_, end - start_);
  start_ = scanned_ = end + 1;
  if (text.size() > limit_) return InputLine{{}, true};
  return InputLine{text, false};
}

std::optional<InputLine> LineReader::finish() {
  if (start_ == buffer_.size()) return std::nullopt;
  const std::string_view text(buffer_.data() + start_, buffer_.size() - start_);
  start_ = scanned_ = buffer_.size();
  return InputLine{text, text.size() > limit_};
}

}  // namespace ov::apps
