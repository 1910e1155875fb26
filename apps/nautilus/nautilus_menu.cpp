#include <glib-object.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <vector>

#include "nautilus/nautilus_menu.h"

namespace ov::apps {
namespace {

struct Activation {
  host::Choice choice;
  void (*chosen)(const host::Choice&);
};

void onActivate(NautilusMenuItem*, gpointer data) {
  auto& activation = *static_cast<Activation*>(data);
  activation.chosen(activation.choice);
}

void forget(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

}  // namespace

GList* menuItems(const host::BuiltMenu& menu, void (*chosen)(const host::Choice&)) {
  GList* top = nullptr;
  // The Nautilus menu of each entry that opens one.
  std::vector<NautilusMenu*> submenus(menu.entries.size(), nullptr);
  for (std::size_t i = 0; i < menu.entries.size(); ++i) {
    const host::MenuEntry& entry = menu.entries[i];
    if (entry.separator) continue;
    // Nautilus 43 draws no icons in its menus: the items' tile is not given.
    NautilusMenuItem* made =
        nautilus_menu_item_new(entry.name.c_str(), entry.title.c_str(), nullptr, nullptr);
    g_object_set(made, "sensitive", entry.enabled ? TRUE : FALSE, nullptr);
    if (entry.tag) {
      auto* activation = new Activation{{menu.origin, *entry.tag, entry.title}, chosen};
      g_signal_connect_data(made, "activate", G_CALLBACK(onActivate), activation, forget,
                            GConnectFlags(0));
    }
    if (entry.submenu) {
      submenus[i] = nautilus_menu_new();
      nautilus_menu_item_set_submenu(made, submenus[i]);
      g_object_unref(submenus[i]);  // the item holds it
    }
    if (entry.parent) {
      nautilus_menu_append_item(submenus[*entry.parent], made);
      g_object_unref(made);  // the menu holds it
    } else {
      top = g_list_prepend(top, made);
    }
  }
  return g_list_reverse(top);
}

}  // namespace ov::apps
