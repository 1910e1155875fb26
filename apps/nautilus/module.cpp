// orvalune-nautilus: the extension inside GNOME Files (Nautilus 43).  The
// module creates the extension object on Nautilus's main loop when Nautilus
// loads it, and each of Nautilus's calls only converts its arguments and
// calls one entry point of the object: badges through the information
// provider, menus through the menu provider, folders shown through
// Nautilus's own D-Bus object.  The extension object decides everything.
#include <glib-object.h>
#include <gmodule.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <memory>
#include <optional>
#include <vector>

#include "finder/finder_sync.h"
#include "nautilus/nautilus_controller.h"
#include "nautilus/nautilus_menu.h"
#include "nautilus/revisits.h"
#include "nautilus/shown_folders.h"
#include "platform/background.h"
#include "platform/bundle.h"
#include "platform/service.h"

namespace {

using ov::platform::FileUrl;

// Everything the extension holds, for the life of Nautilus: Nautilus never
// unloads its extensions, and tearing the object down while Nautilus exits
// would only race its own teardown.
struct Extension {
  ov::apps::NautilusController controller;
  // Resources lie where the module was installed; beside the running
  // program is Nautilus's.
  ov::platform::ResourcesMainBundle bundle{ORVALUNE_RESOURCES_FOLDER};
  ov::platform::Installed<ov::platform::Controller> installedController{controller};
  ov::platform::Installed<ov::platform::MainBundle> installedBundle{bundle};
  ov::FinderSync finder;
  // The number of the last menu built for a selection.
  std::uint64_t menus = 0;
  std::unique_ptr<ov::apps::ShownFolders> shown;
  ov::apps::Revisits revisits{[this](const FileUrl& url) { controller.askAgain(url); }};
};

Extension* extension = nullptr;
GType providerType = 0;

// The location of an item Nautilus shows, when it is a local one; folders
// as folder URLs, which Nautilus's own URIs never are.
std::optional<FileUrl> location(NautilusFileInfo* file) {
  char* uri = nautilus_file_info_get_uri(file);
  auto url = uri ? FileUrl::parse(uri) : std::nullopt;
  g_free(uri);
  if (url && !url->isDirectory() && nautilus_file_info_is_directory(file)) {
    return FileUrl::fromPath(url->path(), true);
  }
  return url;
}

void showFolders(const ov::apps::FolderChanges& changes) {
  // A folder left before one is entered: a tab that navigates never shows
  // the companion a list with both.  They take their turn after a load in
  // flight rather than wait for it: Nautilus expects no answer.
  auto& finder = extension->finder;
  for (const auto& url : changes.ended) {
    g_debug("folder: end %s", url.text().c_str());
    finder.whenReady([&finder, url] { finder.endObservingDirectory(url); },
                     ov::FinderSync::Needs::order);
  }
  for (const auto& url : changes.begun) {
    g_debug("folder: begin %s", url.text().c_str());
    finder.whenReady([&finder, url] { finder.beginObservingDirectory(url); },
                     ov::FinderSync::Needs::order);
    extension->revisits.shown(url);
  }
}

// Asks the extension object for an item's badge and draws it.
void answerBadge(NautilusFileInfo* file, const FileUrl& url) {
  auto& controller = extension->controller;
  controller.answering(url);
  extension->finder.requestBadgeIdentifier(url);
  controller.answering(std::nullopt);
  auto emblem = controller.emblem(url);
  if (emblem) nautilus_file_info_add_emblem(file, emblem->c_str());
  g_debug("badge: %s %s", url.text().c_str(), emblem ? emblem->c_str() : "none");
}

// A badge that waits for a new state being read off the main loop: Nautilus
// keeps drawing its window meanwhile and is told when the answer is in.
struct PendingBadge {
  NautilusInfoProvider* provider;
  GClosure* closure;
  NautilusFileInfo* file;
  bool inCall = true;  // still inside update_file_info: answered at once
  bool answered = false;
  bool cancelled = false;

  PendingBadge(NautilusInfoProvider* p, GClosure* c, NautilusFileInfo* f)
      : provider(p), closure(g_closure_ref(c)), file(NAUTILUS_FILE_INFO(g_object_ref(f))) {}
  ~PendingBadge() {
    g_closure_unref(closure);
    g_object_unref(file);
  }
  PendingBadge(const PendingBadge&) = delete;
  PendingBadge& operator=(const PendingBadge&) = delete;
};

NautilusOperationResult updateFileInfo(NautilusInfoProvider* provider, NautilusFileInfo* file,
                                       GClosure* complete, NautilusOperationHandle** handle) {
  auto url = location(file);
  if (!url) return NAUTILUS_OPERATION_COMPLETE;
  auto pending = std::make_shared<PendingBadge>(provider, complete, file);
  extension->finder.whenReady(
      [pending, url = *url] {
        pending->answered = true;
        if (pending->cancelled) return;
        answerBadge(pending->file, url);
        if (!pending->inCall) {
          nautilus_info_provider_update_complete_invoke(
              pending->closure, pending->provider,
              reinterpret_cast<NautilusOperationHandle*>(pending.get()),
              NAUTILUS_OPERATION_COMPLETE);
        }
      },
      ov::FinderSync::Needs::state);
  pending->inCall = false;
  if (pending->answered) return NAUTILUS_OPERATION_COMPLETE;
  // The queued call keeps the handle alive until it runs.
  *handle = reinterpret_cast<NautilusOperationHandle*>(pending.get());
  return NAUTILUS_OPERATION_IN_PROGRESS;
}

void cancelUpdate(NautilusInfoProvider*, NautilusOperationHandle* handle) {
  reinterpret_cast<PendingBadge*>(handle)->cancelled = true;
}

// The menu of a kind for the selection, with the number it gets when it
// is a selection's menu.
std::shared_ptr<const ov::platform::Menu> buildMenu(std::int64_t kind,
                                                    const ov::apps::MenuOrigin& origin) {
  auto& controller = extension->controller;
  if (origin.selection) controller.selection = *origin.selection;
  auto menu = extension->finder.menu(kind);
  controller.selection.reset();
  if (kind == 0) extension->menus = origin.number;
  return menu;
}

void runChoice(const ov::apps::Choice& choice) {
  if (choice.origin.number != extension->menus) {
    // Nautilus asks for a window's menu when its selection changes, not
    // when the menu opens: another window may have asked since, and the
    // tags are those of the last menu built.  The chosen item's menu is
    // built again, and the item counts only if it still means the same.
    g_debug("menu: \"%s\" was chosen in an earlier menu", choice.title.c_str());
    ov::apps::MenuOrigin again{extension->menus + 1, choice.origin.selection};
    auto menu = buildMenu(0, again);
    const std::string* title = menu ? ov::apps::titleOfTag(*menu, choice.tag) : nullptr;
    if (!title || *title != choice.title) return;
  }
  g_debug("menu: run %lld (%s)", static_cast<long long>(choice.tag), choice.title.c_str());
  extension->finder.run(choice.tag);
}

// A choice takes its turn after a load in flight, as the menu it may build
// again needs the state.
void chosen(const ov::apps::Choice& choice) {
  extension->finder.whenReady([choice] { runChoice(choice); }, ov::FinderSync::Needs::menus);
}

// Nautilus quits: the worker's job in flight ends before the process does.
void onShutdown(GApplication*, gpointer) {
  g_debug("shutdown");
  ov::platform::shared<ov::platform::Background>().finish();
}

GList* renderMenu(const std::shared_ptr<const ov::platform::Menu>& menu,
                  const ov::apps::MenuOrigin& origin) {
  if (!menu) return nullptr;
  if (!g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN)) {
    std::string selection;
    if (origin.selection) {
      for (const auto& url : *origin.selection)
        selection += (selection.empty() ? "" : " ") + url.text();
    }
    g_debug("menu for %s: %s", selection.c_str(), ov::apps::describe(*menu).c_str());
  }
  return ov::apps::menuItems(menu, origin, chosen);
}

GList* getFileItems(NautilusMenuProvider*, GList* files) {
  auto selection = std::make_shared<std::vector<FileUrl>>();
  for (GList* file = files; file; file = file->next) {
    if (auto url = location(NAUTILUS_FILE_INFO(file->data))) selection->push_back(std::move(*url));
  }
  const ov::apps::MenuOrigin origin{extension->menus + 1, std::move(selection)};
  return renderMenu(buildMenu(0, origin), origin);
}

// The folder's own menu, the kind other than the selection's.
GList* getBackgroundItems(NautilusMenuProvider*, NautilusFileInfo*) {
  const ov::apps::MenuOrigin origin{extension->menus, nullptr};
  return renderMenu(buildMenu(1, origin), origin);
}

void initInfoProvider(gpointer iface, gpointer) {
  auto* info = static_cast<NautilusInfoProviderInterface*>(iface);
  info->update_file_info = updateFileInfo;
  info->cancel_update = cancelUpdate;
}

void initMenuProvider(gpointer iface, gpointer) {
  auto* menu = static_cast<NautilusMenuProviderInterface*>(iface);
  menu->get_file_items = getFileItems;
  menu->get_background_items = getBackgroundItems;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module) {
  static const GTypeInfo info = {sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                                 sizeof(GObject),      0,       nullptr, nullptr};
  providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "OrvaluneFinderProvider", &info,
                                             GTypeFlags(0));
  static const GInterfaceInfo infoProvider = {initInfoProvider, nullptr, nullptr};
  g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_INFO_PROVIDER, &infoProvider);
  static const GInterfaceInfo menuProvider = {initMenuProvider, nullptr, nullptr};
  g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuProvider);

  if (!extension) {
    extension = new Extension;
    extension->shown = std::make_unique<ov::apps::ShownFolders>(showFolders);
    if (GApplication* application = g_application_get_default()) {
      g_signal_connect(application, "shutdown", G_CALLBACK(onShutdown), nullptr);
    }
    g_debug("ready, resources in %s", ORVALUNE_RESOURCES_FOLDER);
  }
}

G_MODULE_EXPORT void nautilus_module_shutdown(void) {}

G_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* count) {
  *types = &providerType;
  *count = 1;
}

}  // extern "C"
