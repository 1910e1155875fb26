#include <glib-object.h>
extern "C" {
#include <nautilus-extension.h>
}

#include <vector>

#include "nautilus/chooser.h"
#include "nautilus/menu_budget.h"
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

// A folded submenu: its item opens a chooser over it.
struct Folded {
  std::shared_ptr<const platform::Menu> menu;
  const platform::Menu* submenu;
  std::string title;
  MenuOrigin origin;
  void (*chosen)(const Choice&);
};

void onOpenChooser(NautilusMenuItem*, gpointer data) {
  auto& folded = *static_cast<Folded*>(data);
  openChooser(folded.menu, *folded.submenu, folded.title, folded.origin, folded.chosen);
}

void forgetFolded(gpointer data, GClosure*) { delete static_cast<Folded*>(data); }

// GTK's popover menu names each submenu's page after its label, and a
// page whose name is taken is never shown: entering the second "2017"
// shows the first one's page, whose items send other asks.  Each submenu's
// label ends in its number among the menu's submenus, written in invisible
// characters of one width for the whole menu, so no two labels are equal
// whatever the folders are called.
std::string uniqueLabel(const std::string& title, std::size_t number, std::size_t width) {
  static constexpr const char* kDigits[] = {"\u200B", "\u2060"};  // zero width space, word joiner
  std::string label = title;
  for (std::size_t bit = 0; bit < width; ++bit) label += kDigits[(number >> bit) & 1];
  return label;
}

std::size_t submenusIn(const platform::Menu& menu) {
  std::size_t count = 0;
  std::vector<const platform::Menu*> open{&menu};
  while (!open.empty()) {
    const platform::Menu* next = open.back();
    open.pop_back();
    for (const auto& item : next->items) {
      if (item.submenu) {
        ++count;
        open.push_back(item.submenu.get());
      }
    }
  }
  return count;
}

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

GList* menuItems(const std::shared_ptr<const platform::Menu>& menu, const MenuOrigin& origin,
                 void (*chosen)(const Choice&)) {
  GList* top = nullptr;
  const auto folded = foldedSubmenus(*menu, kMenuBudget);
  std::size_t width = 1;
  while ((std::size_t{1} << width) < submenusIn(*menu)) ++width;
  std::size_t submenus = 0;
  // The Nautilus menu that receives the items of each open level; the top
  // level's go into the list.  A folded submenu's level receives nothing.
  std::vector<NautilusMenu*> into{nullptr};
  std::vector<bool> skipped{false};
  std::size_t serial = 0;
  walk(*menu, [&](const platform::MenuItem* item, std::size_t depth) {
    if (!item) {  // a level ends
      into.pop_back();
      skipped.pop_back();
      return;
    }
    NautilusMenu* parent = into[depth];
    const bool inFolded = skipped[depth];
    const bool folds = item->submenu && folded.count(item->submenu.get());
    if (item->submenu) {
      into.push_back(nullptr);
      skipped.push_back(inFolded || folds);
    }
    if (item->separator || inFolded) return;
    // Names identify the items among all extensions' items in the window.
    const std::string name = "OrvaluneFinder::item" + std::to_string(serial++);
    std::string label = item->title;
    if (folds) {
      label += "…";
    } else if (item->submenu) {
      label = uniqueLabel(item->title, submenus++, width);
    }
    // Nautilus 43 draws no icons in its menus: the items' tile is not given.
    NautilusMenuItem* made = nautilus_menu_item_new(name.c_str(), label.c_str(), nullptr, nullptr);
    g_object_set(made, "sensitive", item->isEnabled() ? TRUE : FALSE, nullptr);
    if (folds) {
      auto* opening = new Folded{menu, item->submenu.get(), item->title, origin, chosen};
      g_signal_connect_data(made, "activate", G_CALLBACK(onOpenChooser), opening, forgetFolded,
                            GConnectFlags(0));
    } else if (item->tag) {
      auto* activation = new Activation{{origin, *item->tag, item->title}, chosen};
      g_signal_connect_data(made, "activate", G_CALLBACK(onActivate), activation, forget,
                            GConnectFlags(0));
    }
    if (item->submenu && !folds) {
      NautilusMenu* submenu = nautilus_menu_new();
      nautilus_menu_item_set_submenu(made, submenu);
      into.back() = submenu;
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
