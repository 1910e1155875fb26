// One JSON object per line on standard output.
#pragma once

#include <string>

#include "platform/json_writer.h"

namespace ov::apps {

/// Writes the writer's text and a line end to standard output.  Lines go
/// out together once per turn of the main loop (or at the next `emitNow`):
/// a change that badges thousands of files then costs a few writes rather
/// than one each, and a driver reading line by line still sees every line
/// as soon as the loop is free.
void emit(const platform::json::Writer& line);

/// Writes a line and flushes standard output at once, with every line
/// before it.
void emitNow(std::string_view line);

/// Writes "<program>: <message>" as one line on standard error.  Control
/// characters in the message are escaped ("\n", "\x1b", "\u2028"), so that
/// input it quotes can neither break the line nor forge another.
void complain(const std::string& program, const std::string& message);

}  // namespace ov::apps
