// One JSON object per line on standard output.
#pragma once

#include <string>

#include "platform/json_writer.h"

namespace ov::apps {

/// Writes the writer's text and a line end to standard output and flushes,
/// so that a driver reading line by line sees each line at once.
void emit(const platform::json::Writer& line);

/// Writes "<program>: <message>" as one line on standard error.  Control
/// characters in the message are escaped ("\n", "\x1b", "\u2028"), so that
/// input it quotes can neither break the line nor forge another.
void complain(const std::string& program, const std::string& message);

}  // namespace ov::apps
