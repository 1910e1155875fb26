#include <glib-object.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <vector>

#include "nautilus/nautilus_menu.h"

namespace ov::apps {
namespace {

struct Activation {
  Choice choice;
  void (*chosen)(const Choice&);
};

void onActivate(NautilusMenuItem*, gpointer data) {
  auto& activation = *static_cast<Activation*>(data);
  activation.chosen(activation.choice);
}

void forget(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// Every item in the menu, depth first, with the menu that holds it.
template <class Visit>
void walk(const platform::Menu& root, Visit visit) {
  struct Level {
    const platform::Menu* menu;
    std::size_t next;
  };
  std::vector<Level> levels{{&root, 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.menu->items.size()) {
      levels.pop_back();
      visit(nullptr, levels.size());
      continue;
    }
    const platform::MenuItem& item = level.menu->items[level.next++];
    visit(&item, levels.size() - 1);
    if (item.submenu) levels.push_back({item.submenu.get(), 0});
  }
}

}  // namespace

GList* menuItems(const platform::Menu& menu, const MenuOrigin& origin,
                 void (*chosen)(const Choice&)) {
  GList* top = nullptr;
  // The Nautilus menu that receives the items of each open level; the top
  // level's go into the list.
  std::vector<NautilusMenu*> into{nullptr};
  std::size_t serial = 0;
  walk(menu, [&](const platform::MenuItem* item, std::size_t depth) {
    if (!item) {  // a level ends
      into.pop_back();
      return;
    }
    NautilusMenu* parent = into[depth];
    if (item->separator) return;
    // Names identify the items among all extensions' items in the window.
    const std::string name = "OrvaluneFinder::item" + std::to_string(serial++);
    // Nautilus 43 draws no icons in its menus: the items' tile is not given.
    NautilusMenuItem* made =
        nautilus_menu_item_new(name.c_str(), item->title.c_str(), nullptr, nullptr);
    g_object_set(made, "sensitive", item->isEnabled() ? TRUE : FALSE, nullptr);
    if (item->tag) {
      auto* activation = new Activation{{origin, *item->tag, item->title}, chosen};
      g_signal_connect_data(made, "activate", G_CALLBACK(onActivate), activation, forget,
                            GConnectFlags(0));
    }
    if (item->submenu) {
      NautilusMenu* submenu = nautilus_menu_new();
      nautilus_menu_item_set_submenu(made, submenu);
      into.push_back(submenu);
      g_object_unref(submenu);  // the item holds it
    }
    if (parent) {
      nautilus_menu_append_item(parent, made);
      g_object_unref(made);  // the menu holds it
    } else {
      top = g_list_prepend(top, made);
    }
  });
  return g_list_reverse(top);
}

std::string describe(const platform::Menu& menu) {
  std::string out;
  bool more = false;
  walk(menu, [&](const platform::MenuItem* item, std::size_t depth) {
    if (!item) {
      if (depth > 0) out += "}";
      more = true;
      return;
    }
    if (more) out += "; ";
    out += item->separator ? "---" : item->title;
    if (!item->isEnabled()) out += " (disabled)";
    more = !item->submenu;
    if (item->submenu) out += " {";
  });
  return out;
}

const std::string* titleOfTag(const platform::Menu& menu, std::int64_t tag) {
  const std::string* found = nullptr;
  walk(menu, [&](const platform::MenuItem* item, std::size_t) {
    if (item && !found && item->tag == tag) found = &item->title;
  });
  return found;
}

}  // namespace ov::apps
