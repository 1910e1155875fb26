#include <glib-object.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <string>
#include <vector>

#include "nautilus/chooser.h"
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

// A folded submenu: its item opens a chooser over it.
struct Folded {
  std::shared_ptr<const platform::Menu> menu;  // what `submenu` lies in
  const platform::Menu* submenu;
  std::string title;
  host::MenuOrigin origin;
  void (*chosen)(const host::Choice&);
};

void onOpenChooser(NautilusMenuItem*, gpointer data) {
  auto& folded = *static_cast<Folded*>(data);
  openChooser(folded.menu, *folded.submenu, folded.title, folded.origin, folded.chosen);
}

void forgetFolded(gpointer data, GClosure*) { delete static_cast<Folded*>(data); }

// GTK's popover menu names each submenu's page after its label, and a
// page whose name is taken is never shown: entering the second "2017"
// shows another one's page, whose items send other asks.  Each submenu's
// label ends in its number among the menu's submenus, written in invisible
// characters of one width for the whole menu, so no two labels are equal
// whatever the folders are called.
std::string uniqueLabel(const std::string& title, std::size_t number, std::size_t width) {
  static constexpr const char* kDigits[] = {"\u200B", "\u2060"};  // zero width space, word joiner
  std::string label = title;
  for (std::size_t bit = 0; bit < width; ++bit) label += kDigits[(number >> bit) & 1];
  return label;
}

}  // namespace

GList* menuItems(const host::BuiltMenu& menu, void (*chosen)(const host::Choice&)) {
  GList* top = nullptr;
  std::size_t submenus = 0;
  for (const auto& entry : menu.entries) submenus += entry.submenu && !entry.folded;
  std::size_t width = 1;
  while ((std::size_t{1} << width) < submenus) ++width;
  std::size_t numbered = 0;
  // The Nautilus menu of each entry that opens one.
  std::vector<NautilusMenu*> opened(menu.entries.size(), nullptr);
  for (std::size_t i = 0; i < menu.entries.size(); ++i) {
    const host::MenuEntry& entry = menu.entries[i];
    if (entry.separator) continue;
    // Nautilus makes each item a menu model's item, whose label reads "_"
    // as the mark of a mnemonic, as GTK 3's menus do.
    std::string label = host::withoutMnemonics(entry.title);
    if (entry.folded) {
      label += "…";
    } else if (entry.submenu) {
      label = uniqueLabel(label, numbered++, width);
    }
    // Nautilus 43 draws no icons in its menus: the items' tile is not given.
    NautilusMenuItem* made =
        nautilus_menu_item_new(entry.name.c_str(), label.c_str(), nullptr, nullptr);
    g_object_set(made, "sensitive", entry.enabled ? TRUE : FALSE, nullptr);
    if (entry.folded) {
      auto* opening = new Folded{menu.menu, entry.submenu, entry.title, menu.origin, chosen};
      g_signal_connect_data(made, "activate", G_CALLBACK(onOpenChooser), opening, forgetFolded,
                            GConnectFlags(0));
    } else if (entry.tag) {
      auto* activation = new Activation{{menu.origin, *entry.tag, entry.title}, chosen};
      g_signal_connect_data(made, "activate", G_CALLBACK(onActivate), activation, forget,
                            GConnectFlags(0));
    }
    if (entry.submenu && !entry.folded) {
      opened[i] = nautilus_menu_new();
      nautilus_menu_item_set_submenu(made, opened[i]);
      g_object_unref(opened[i]);  // the item holds it
    }
    if (entry.parent) {
      nautilus_menu_append_item(opened[*entry.parent], made);
      g_object_unref(made);  // the menu holds it
    } else {
      top = g_list_prepend(top, made);
    }
  }
  return g_list_reverse(top);
}

}  // namespace ov::apps
