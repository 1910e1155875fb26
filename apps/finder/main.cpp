// orvalune-finder: the stand-in host.  It creates the extension object and
// speaks the file manager's side as JSON lines: messages on standard input,
// the controller's calls and the answers on standard output.  Everything
// runs on one GLib main loop, one entry point at a time.
#include <gio/gio.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include "common/output.h"
#include "finder/finder_sync.h"
#include "finder/host_controller.h"
#include "finder/host_messages.h"
#include "finder/line_reader.h"
#include "finder/menu_json.h"
#include "platform/service.h"

namespace {

using ov::platform::json::Writer;

// Far above any real message (a menu for 10,000 selected files is about
// 2 MB), and a bound on what one line can cost.
constexpr std::size_t kLineLimit = std::size_t{16} << 20;

// Input stops being read while the messages waiting for a load hold more
// than this, and is read again once they are down to half: a driver that
// writes faster than loads end then waits on its pipe, instead of the queue
// growing with whatever it writes.
constexpr std::size_t kWaitingLimit = std::size_t{8} << 20;

struct Host {
  ov::apps::HostController controller;
  std::unique_ptr<ov::FinderSync> finder;
  GMainLoop* loop = nullptr;
  GIOChannel* channel = nullptr;
  ov::apps::LineReader input{kLineLimit};
  std::uint64_t line = 0;
  std::size_t waitingBytes = 0;  // of the messages given and not yet run
  bool paused = false;
};

gboolean onInput(GIOChannel* channel, GIOCondition, gpointer data);

void watchInput(Host& host) {
  g_io_add_watch(host.channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput,
                 &host);
}

// Gives a message's call to the extension object, counting its text until
// it has run.
void give(Host& host, std::size_t bytes, std::function<void()> call, ov::FinderSync::Needs needs) {
  host.waitingBytes += bytes;
  host.finder->whenReady(
      [&host, bytes, call = std::move(call)] {
        host.waitingBytes -= bytes;
        call();
        if (host.paused && host.waitingBytes <= kWaitingLimit / 2) {
          host.paused = false;
          watchInput(host);
        }
      },
      needs);
}

// A folder reported by the host is a folder even when its URL lacks the
// trailing "/", as the file manager's own URLs for folders never do.
ov::platform::FileUrl asFolder(const ov::platform::FileUrl& url) {
  return url.isDirectory() ? url : ov::platform::FileUrl::fromPath(url.path(), true);
}

void answerMenu(const std::shared_ptr<const ov::platform::Menu>& menu) {
  Writer w;
  w.beginObject();
  w.key("event");
  w.string("menu");
  w.key("menu");
  if (menu) {
    ov::apps::writeMenu(w, *menu);
  } else {
    w.null();
  }
  w.endObject();
  ov::apps::emit(w);
}

// Every message but a ping takes its turn after the ones before it: while a
// new state is read in the background, messages queue up and the loop stays
// free to answer pings.
void handle(Host& host, std::string_view text) {
  ++host.line;
  std::string error;
  auto message = ov::apps::readHostMessage(text, error);
  if (!message) {
    ov::apps::complain("orvalune-finder", "line " + std::to_string(host.line) + ": " + error);
    return;
  }
  using Needs = ov::FinderSync::Needs;
  ov::FinderSync& finder = *host.finder;
  const std::size_t bytes = text.size();
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, ov::apps::Ping>) {
          ov::apps::emitNow("{\"event\":\"pong\"}");
        } else if constexpr (std::is_same_v<M, ov::apps::Begin>) {
          give(host, bytes, [&finder, url = asFolder(m.url)] { finder.beginObservingDirectory(url); },
               Needs::order);
        } else if constexpr (std::is_same_v<M, ov::apps::End>) {
          give(host, bytes, [&finder, url = asFolder(m.url)] { finder.endObservingDirectory(url); },
               Needs::order);
        } else if constexpr (std::is_same_v<M, ov::apps::Badge>) {
          give(host, bytes, [&finder, url = m.url] { finder.requestBadgeIdentifier(url); },
               Needs::state);
        } else if constexpr (std::is_same_v<M, ov::apps::MenuRequest>) {
          give(
              host, bytes,
              [&host, &finder, kind = m.kind, selection = std::move(m.selection)]() mutable {
                host.controller.selection = std::move(selection);
                answerMenu(finder.menu(kind));
              },
              m.kind == 0 ? Needs::menus : Needs::order);
        } else if constexpr (std::is_same_v<M, ov::apps::Run>) {
          give(host, bytes, [&finder, tag = m.tag] { finder.run(tag); }, Needs::order);
        } else if constexpr (std::is_same_v<M, ov::apps::Sync>) {
          // Calls run in order, so everything before this one has run.
          give(
              host, bytes,
              [id = m.idJson] { ov::apps::emitNow("{\"event\":\"synced\",\"id\":" + id + "}"); },
              Needs::order);
        }
      },
      *message);
}

void take(Host& host, const ov::apps::InputLine& line) {
  if (!line.tooLong) return handle(host, line.text);
  ++host.line;
  ov::apps::complain("orvalune-finder", "line " + std::to_string(host.line) + ": longer than " +
                                            std::to_string(kLineLimit) + " bytes");
}

gboolean onInput(GIOChannel* channel, GIOCondition, gpointer data) {
  auto& host = *static_cast<Host*>(data);
  char buffer[65536];
  gsize length = 0;
  const GIOStatus status =
      g_io_channel_read_chars(channel, buffer, sizeof buffer, &length, nullptr);
  if (status == G_IO_STATUS_AGAIN) return G_SOURCE_CONTINUE;
  if (status == G_IO_STATUS_NORMAL) {
    host.input.feed({buffer, length});
    while (auto line = host.input.next()) take(host, *line);
    if (host.waitingBytes > kWaitingLimit) {
      host.paused = true;
      return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
  }
  if (auto line = host.input.finish()) take(host, *line);
  // What still waits for a load is answered before the end.
  host.finder->settle();
  std::fflush(stdout);
  g_main_loop_quit(host.loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    // The synopsis of the manual page.
    std::fputs(
        "usage: orvalune-finder\n"
        "       orvalune-finder --help\n"
        "Messages as JSON lines on standard input; calls and answers as JSON lines\n"
        "on standard output.  See orvalune-finder(1).\n",
        stdout);
    return 0;
  }
  if (argc > 1) {
    ov::apps::complain("orvalune-finder", std::string("unknown argument ") + argv[1] +
                                              " (orvalune-finder --help)");
    return 2;
  }
  Host host;
  host.loop = g_main_loop_new(nullptr, FALSE);
  ov::apps::ReportingWorkspace workspace;
  ov::apps::ReportingNotificationCenter center;
  ov::platform::Installed<ov::platform::Controller> installedController(host.controller);
  ov::platform::Installed<ov::platform::Workspace> installedWorkspace(workspace);
  ov::platform::Installed<ov::platform::NotificationCenter> installedCenter(center);

  host.finder = std::make_unique<ov::FinderSync>();
  // Ready once the first state is in: a driver then finds the badge
  // registered.  The loop runs meanwhile and answers pings.
  host.finder->whenReady([] { ov::apps::emitNow("{\"event\":\"ready\"}"); },
                         ov::FinderSync::Needs::state);

  host.channel = g_io_channel_unix_new(0);
  // Bytes as they come, one read per wake-up: the line reader cuts them, as
  // GLib's own lines end at more than "\n".  JSON checks UTF-8.
  g_io_channel_set_encoding(host.channel, nullptr, nullptr);
  g_io_channel_set_buffered(host.channel, FALSE);
  watchInput(host);
  g_main_loop_run(host.loop);

  g_io_channel_unref(host.channel);
  host.finder.reset();
  g_main_loop_unref(host.loop);
  return 0;
}
