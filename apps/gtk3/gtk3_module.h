// The extension inside a GTK 3 file manager that kept the older Nautilus
// extension interface: Nemo (Cinnamon) and Caja (MATE).  Their interfaces
// differ in names only, so one module serves both over a traits struct `Fm`
// that names the file manager's types and functions (apps/nemo, apps/caja).
// Each call only converts its arguments and hands them to the extension,
// made at the first call: badges through the information provider, menus
// through the menu provider, shown folders through the location-widget
// provider.  The extension object decides everything.
//
// `Fm` names: the types FileInfo, MenuItem, Menu, OperationHandle,
// OperationResult, InfoProvider, InfoIface, MenuProvider, MenuIface,
// LocationProvider, LocationIface; the values complete, inProgress,
// desktop (gtk3::Desktop); the functions infoProviderType,
// menuProviderType, locationProviderType, getUri, isDirectory, addEmblem,
// lookupForUri, invalidate, updateComplete, itemNew, menuNew, append,
// setSubmenu.  It may add separator(name) (a separator item),
// tokenMade(token) (a look at each location token as it is made),
// addInterfaces(module, type) (interfaces of its own) and asksOnlySome
// (true: it asks about only the first items of a folder as it lists them,
// and about the others once it has drawn them; it then names isGone too).
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk3/location_tokens.h"
#include "gtk3/menu_actions.h"
#include "host/debug_lines.h"
#include "host/extension.h"
#include "host/menu_budget.h"

namespace ov::gtk3 {

template <class Fm>
class Module {
 public:
  /// The module's `*_module_initialize`: registers the provider type.
  /// Nothing else happens until the file manager first calls it.
  static void initialize(GTypeModule* module);
  /// The module's `*_module_list_types`.
  static void listTypes(const GType** types, int* count) {
    *types = &type_;
    *count = 1;
  }

 private:
  using FileInfo = typename Fm::FileInfo;
  using Result = typename Fm::OperationResult;
  using Handle = typename Fm::OperationHandle;

  static host::FileManager fileManager() {
    // Both draw an emblem named by its keyword: "orvalune" is the icon
    // "emblem-orvalune".  Resources lie where the module was installed.
    // Each item asked again has the file manager redraw its icon and lay
    // the view out once the turn is over: turns a frame apart let it do
    // so a turn at a time (Caja held its window 16-22 ms after a save that
    // moved a thousand badges in back-to-back turns).
    host::FileManager made{.askAgain = askAgain,
                           .resources = ORVALUNE_RESOURCES_FOLDER,
                           .badgeEmblem = "orvalune",
                           .askGap = 16};
    if constexpr (kGivesEarly) made.giveEarly = giveEarly;
    return made;
  }
  static host::Extension& extension() { return host::Extension::get(fileManager); }

  // Nemo asks about the first 150 items of a folder as it lists them, and
  // about the ones in sight only 300 ms after its last relayout; an emblem
  // given then is drawn 200 ms later again: the badges in sight came half a
  // second after the folder's own picture.  An item it holds and has not
  // asked about yet gathers the emblems given to it for the answer to
  // come, and draws them meanwhile: the badged items of a folder are given
  // theirs at once.  Marks on the item itself (which go with it, renamed
  // or gone) tell what it was given: an item asked about is never given
  // one early, and the answer to an item given one adds it no second time.
  static constexpr bool kGivesEarly = requires { requires Fm::asksOnlySome; };
  static GQuark askedMark() { return g_quark_from_static_string("orvalune-asked"); }
  static GQuark earlyMark() { return g_quark_from_static_string("orvalune-given-early"); }

  static bool giveEarly(const platform::FileUrl& url,
                        const std::function<std::optional<std::string>()>& answer) {
    // Never an item the file manager does not list: the look-up makes none.
    FileInfo* info = Fm::lookupForUri(url.text().c_str());
    if (!info) return false;
    GObject* object = G_OBJECT(info);
    if (!g_object_get_qdata(object, askedMark()) && !g_object_get_qdata(object, earlyMark())) {
      if (auto emblem = answer()) {
        Fm::addEmblem(info, emblem->c_str());
        g_object_set_qdata_full(object, earlyMark(), g_strdup(emblem->c_str()), g_free);
      }
    }
    g_object_unref(info);
    return true;
  }

  // The answer to an item given an emblem early.  The emblem is among
  // those gathered for this answer already: the same answer adds nothing.
  // Any other needs the item answered again once this answer is done
  // (the file manager takes the gathered emblems as the item's then); it
  // finishes an answer given after its call in an idle callback of its
  // own, which comes first at a higher priority.
  static bool answeredEarly(FileInfo* item, const std::optional<std::string>& emblem) {
    char* given = static_cast<char*>(g_object_steal_qdata(G_OBJECT(item), earlyMark()));
    if (!given) return false;
    if (!emblem || *emblem != given) {
      g_idle_add_full(G_PRIORITY_LOW, askAgainNow, g_object_ref(item), g_object_unref);
    }
    g_free(given);
    return true;
  }
  static int askAgainNow(void* item) {
    auto* info = static_cast<FileInfo*>(item);
    if (!Fm::isGone(info)) Fm::invalidate(info);
    return G_SOURCE_REMOVE;
  }

  // The file manager answers at once, inside this call, by asking the
  // extension for the item's information again; an item it does not hold
  // asks when met.
  static void askAgain(const platform::FileUrl& url) {
    FileInfo* info = Fm::lookupForUri(url.text().c_str());
    if (!info) return;
    if (host::debugLines()) g_debug("badge: asking again for %s", url.text().c_str());
    Fm::invalidate(info);
    g_object_unref(info);
  }

  // The location of an item, when it is a local one; folders as folder
  // URLs, which the file managers' own URIs never are.
  static std::optional<platform::FileUrl> location(FileInfo* file) {
    char* uri = Fm::getUri(file);
    auto url = uri ? platform::FileUrl::parse(uri) : std::nullopt;
    g_free(uri);
    if (url && !url->isDirectory() && Fm::isDirectory(file)) {
      return platform::FileUrl::fromPath(url->path(), true);
    }
    return url;
  }

  static Result updateFileInfo(typename Fm::InfoProvider* provider, FileInfo* file,
                               GClosure* complete, Handle** handle) {
    if constexpr (kGivesEarly) {
      g_object_set_qdata(G_OBJECT(file), askedMark(), GINT_TO_POINTER(1));
    }
    auto url = location(file);
    if (!url) return Fm::complete;
    // Held until the answer is drawn and the file manager told, however late.
    std::shared_ptr<FileInfo> item(static_cast<FileInfo*>(g_object_ref(file)), g_object_unref);
    std::shared_ptr<GClosure> closure(g_closure_ref(complete), g_closure_unref);
    auto* pending = extension().requestBadge(
        *url,
        [item](const std::optional<std::string>& emblem) {
          if constexpr (kGivesEarly) {
            if (answeredEarly(item.get(), emblem)) return;
          }
          if (emblem) Fm::addEmblem(item.get(), emblem->c_str());
        },
        [provider, closure](host::PendingBadge* handle) {
          Fm::updateComplete(closure.get(), provider, reinterpret_cast<Handle*>(handle),
                             Fm::complete);
        });
    if (!pending) return Fm::complete;
    *handle = reinterpret_cast<Handle*>(pending);
    return Fm::inProgress;
  }

  static void cancelUpdate(typename Fm::InfoProvider*, Handle* handle) {
    reinterpret_cast<host::PendingBadge*>(handle)->cancel();
  }

  static void chosen(const host::Choice& choice) { extension().choose(choice); }

  static GList* getFileItems(typename Fm::MenuProvider*, GtkWidget*, GList* files) {
    auto selection = std::make_shared<std::vector<platform::FileUrl>>();
    for (GList* file = files; file; file = file->next) {
      if (auto url = location(static_cast<FileInfo*>(file->data))) {
        selection->push_back(std::move(*url));
      }
    }
    return menuItems(extension().menu(0, std::move(selection), host::kMenuBudget));
  }

  // The folder's own menu, the kind other than the selection's.
  static GList* getBackgroundItems(typename Fm::MenuProvider*, GtkWidget*, FileInfo*) {
    return menuItems(extension().menu(1, nullptr, host::kMenuBudget));
  }

  static GtkWidget* getWidget(typename Fm::LocationProvider*, const char* uri, GtkWidget*) {
    auto folder = shownFolder(uri, Fm::desktop);
    if (!folder) return nullptr;
    GtkWidget* token = locationToken(extension().folders(), *folder);
    if constexpr (requires { Fm::tokenMade(token); }) Fm::tokenMade(token);
    return token;
  }

  // The entries as the file manager's menu items (the caller owns the list).
  static GList* menuItems(const host::BuiltMenu& menu) {
    GList* top = nullptr;
    // The file manager's menu of each entry that opens one.
    std::vector<typename Fm::Menu*> opened(menu.entries.size(), nullptr);
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
      const host::MenuEntry& entry = menu.entries[i];
      typename Fm::MenuItem* made = nullptr;
      if (entry.separator) {
        if constexpr (requires { Fm::separator(""); }) made = Fm::separator(entry.name.c_str());
        if (!made) continue;  // the interface has no separators
      } else {
        // A NULL tip makes no item in either (and Nemo crashed at the first
        // right-click): "" shows none.  GTK 3's default settings draw no
        // icons in menus: the items' tile is not given.
        made = Fm::itemNew(entry.name.c_str(), menuLabel(entry).c_str(), "", nullptr);
        g_object_set(made, "sensitive", entry.enabled ? TRUE : FALSE, nullptr);
        if (entry.folded) {
          connectChooser(made, menu, entry, chosen);
        } else if (entry.tag) {
          connectChoice(made, {menu.origin, *entry.tag, entry.title}, chosen);
        }
        if (entry.submenu && !entry.folded) {
          opened[i] = Fm::menuNew();
          Fm::setSubmenu(made, opened[i]);
          g_object_unref(opened[i]);  // the item holds it
        }
      }
      if (entry.parent) {
        Fm::append(opened[*entry.parent], made);
        g_object_unref(made);  // the menu holds it
      } else {
        top = g_list_prepend(top, made);
      }
    }
    return g_list_reverse(top);
  }

  static void initInfoProvider(gpointer iface, gpointer) {
    auto* info = static_cast<typename Fm::InfoIface*>(iface);
    info->update_file_info = updateFileInfo;
    info->cancel_update = cancelUpdate;
  }
  static void initMenuProvider(gpointer iface, gpointer) {
    auto* menu = static_cast<typename Fm::MenuIface*>(iface);
    menu->get_file_items = getFileItems;
    menu->get_background_items = getBackgroundItems;
  }
  static void initLocationProvider(gpointer iface, gpointer) {
    static_cast<typename Fm::LocationIface*>(iface)->get_widget = getWidget;
  }

  static inline GType type_ = 0;
};

template <class Fm>
void Module<Fm>::initialize(GTypeModule* module) {
  // A file manager may replace GLib's default log handler and keep debug
  // messages to itself (Caja does): the extension's messages go to GLib's
  // own handler, which writes them through the structured log writer as in
  // any other program.
  g_log_set_handler(G_LOG_DOMAIN,
                    GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                    g_log_default_handler, nullptr);
  static const GTypeInfo info = {sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                                 sizeof(GObject),      0,       nullptr, nullptr};
  type_ = g_type_module_register_type(module, G_TYPE_OBJECT, "OrvaluneFinderProvider", &info,
                                      GTypeFlags(0));
  static const GInterfaceInfo infoProvider = {initInfoProvider, nullptr, nullptr};
  g_type_module_add_interface(module, type_, Fm::infoProviderType(), &infoProvider);
  static const GInterfaceInfo menuProvider = {initMenuProvider, nullptr, nullptr};
  g_type_module_add_interface(module, type_, Fm::menuProviderType(), &menuProvider);
  static const GInterfaceInfo locationProvider = {initLocationProvider, nullptr, nullptr};
  g_type_module_add_interface(module, type_, Fm::locationProviderType(), &locationProvider);
  if constexpr (requires { Fm::addInterfaces(module, type_); }) Fm::addInterfaces(module, type_);
}

}  // namespace ov::gtk3
