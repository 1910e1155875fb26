/*
 * Turns each controller call into one JSON object, the method's name under "call" and its
 * arguments after it, and hands it to emit. The workspace and the notification center report in
 * the same way, then pass the call on to the platform's own service; observe passes it on without
 * a report.
 */
#include "finder/host_controller.h"

#include "common/output.h"
#include "platform/service.h"

namespace ov::apps {

using platform::json::Writer;

void HostController::setDirectoryURLs(const std::vector<platform::FileUrl>& urls) {
  // An empty list still gives a line: {"call":"setDirectoryURLs","urls":[]}.
  Writer w;
  w.beginObject();
  w.key("call");
  w.string("setDirectoryURLs");
  w.key("urls");
  w.beginArray();
  for (const auto& url : urls) w.string(url.text());
  w.endArray();
  w.endObject();
  emit(w);
}

void HostController::setBadgeImage(const platform::Image& image, const std::string& label,
                                   const std::string& id) {
  Writer w;
  w.beginObject();
  w.key("call");
  w.string("setBadgeImage");
  w.key("id");
  w.string(id);
  w.key("label");
  w.string(label);
  w.key("image");
  w.string(image.path);
  w.endObject();
  emit(w);
}

void HostController::setBadgeIdentifier(const std::string& id, const platform::FileUrl& url) {
  Writer w;
  w.beginObject();
  w.key("call");
  w.string("setBadgeIdentifier");
  w.key("id");
  w.string(id);
  w.key("url");
  w.string(url.text());
  w.endObject();
  emit(w);
}

bool ReportingWorkspace::open(const std::string& url) {
  Writer w;
  w.beginObject();
  w.key("call");
  w.string("openURL");
  w.key("url");
  w.string(url);
  w.endObject();
  // Reported before the attempt, so the line is there even when opening fails; the result is the
  // platform's.
  emit(w);
  // main installs this object as the workspace, so the call has to go to the platform's default
  // one.
  return platform::platformDefault<platform::Workspace>().open(url);
}

void ReportingNotificationCenter::post(const std::string& name) {
  Writer w;
  w.beginObject();
  w.key("call");
  w.string("post");
  w.key("name");
  w.string(name);
  w.endObject();
  emit(w);
  platform::platformDefault<platform::NotificationCenter>().post(name);
}

void ReportingNotificationCenter::observe(const std::string& name, std::function<void()> handler) {
  platform::platformDefault<platform::NotificationCenter>().observe(name, std::move(handler));
}

}  // namespace ov::apps
