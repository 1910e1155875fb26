// register: this program as the user's handler of the "orvalune" scheme.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <climits>

#include "common/output.h"
#include "companion/commands.h"
#include "platform/files.h"
#include "platform/service.h"
#include "state/ov.h"

namespace ov::companion {
namespace {

// Both the name of the file written below and the ID under which the desktop knows the handler.
constexpr const char* kDesktopId = "orvalune-companion.desktop";
// Desktops treat a URL scheme as a MIME type of this form. The entry and the default set for it
// must name the same type.
constexpr const char* kSchemeType = "x-scheme-handler/orvalune";

std::optional<std::string> ownPath() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
}

// One argument of an Exec line: quoted, with the characters that quoting
// leaves special escaped, and "%" doubled so it is no field code.  The key
// file layer then escapes the backslashes once more.
std::optional<std::string> execArgument(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // The cast matters where char is signed: bytes of UTF-8 text would be negative there and
    // refused as controls.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    // Within the quotes, a$b becomes a\$b and 50% becomes 50%%.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int registerHandler(const std::vector<std::string>&) {
  auto program = ownPath();
  const std::string log = OV::home() + "/asks.log";
  auto quotedProgram = program ? execArgument(*program) : std::nullopt;
  auto quotedLog = execArgument(log);
  // Both paths are checked before anything is created, so a refusal leaves the disk as it was. A
  // program path that could not be found also ends here.
  if (!quotedProgram || !quotedLog) {
    apps::complain(kProgram,
                   "register: the program or the container has a path that a "
                   "desktop entry cannot hold");
    return 1;
  }
  // Desktop entries in the user's data folder apply to this user alone and need no special rights.
  const std::string folder = std::string(g_get_user_data_dir()) + "/applications";
  const std::string file = folder + "/" + kDesktopId;
  auto& files = platform::shared<platform::FileSystem>();
  // The log's folder must exist when the handler first runs.
  files.createDirectories(OV::home());

  GKeyFile* entry = g_key_file_new();
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_TYPE, "Application");
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_NAME, "orvalune companion stand-in");
  // The launcher puts the URL in place of %u, which gives take its three arguments in the order it
  // accepts: URL, --log, file.
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_EXEC,
                        (*quotedProgram + " take %u --log " + *quotedLog).c_str());
  g_key_file_set_string(entry, group, G_KEY_FILE_DESKTOP_KEY_MIME_TYPE,
                        (std::string(kSchemeType) + ";").c_str());
  // Keeps the entry out of application menus while it can still handle the scheme.
  g_key_file_set_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, TRUE);
  g_key_file_set_boolean(entry, group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  gsize length = 0;
  gchar* text = g_key_file_to_data(entry, &length, nullptr);
  g_key_file_free(entry);
  // The folder comes first, and if it cannot be made the write is not tried. The text must live
  // until the write returns, hence the free after it.
  const bool written = files.createDirectories(folder) &&
                       files.writeAtomically(file, std::string_view(text, length));
  g_free(text);
  if (!written) {
    apps::complain(kProgram, "register: cannot write " + file);
    return 1;
  }

  // Loading the file just written also checks it: the result is null if GLib cannot use the entry,
  // for example when its program is not found.
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
  GError* error = nullptr;
  const bool made =
      info && g_app_info_set_as_default_for_type(G_APP_INFO(info), kSchemeType, &error);
  // With a null info the call is skipped and error stays null, so the fixed text is used. The
  // message is copied before the error is freed.
  std::string reason = error ? error->message : "the entry is not valid";
  if (error) g_error_free(error);
  if (info) g_object_unref(info);
  // The entry file stays in place when this step fails.
  if (!made) {
    apps::complain(kProgram, "register: cannot make it the default handler: " + reason);
    return 1;
  }
  std::printf("%s\n", file.c_str());
  return 0;
}

}  // namespace ov::companion
