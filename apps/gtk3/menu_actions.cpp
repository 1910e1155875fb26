/*
 * Ties a menu item's "activate" signal either to a direct report of the choice or to a chooser
 * over a folded submenu. Each connection owns a heap copy of what its handler reads, so the
 * caller's `Choice`, `BuiltMenu` and `MenuEntry` may go once the connect call returns.
 */
#include "gtk3/menu_actions.h"

#include <memory>

#include "gtk3/chooser.h"

namespace ov::gtk3 {
namespace {

struct Activation {
  host::Choice choice;
  Chosen chosen;
};

void onActivate(GObject*, gpointer data) {
  auto& activation = *static_cast<Activation*>(data);
  activation.chosen(activation.choice);
}

// A folded submenu: its item opens a chooser over it.
struct Folded {
  // Sharing ownership of the whole menu keeps the raw `submenu` pointer valid while the item stays
  // connected.
  std::shared_ptr<const platform::Menu> menu;  // what `submenu` lies in
  const platform::Menu* submenu;
  std::string title;
  host::MenuOrigin origin;
  Chosen chosen;
};

void onOpenChooser(GObject*, gpointer data) {
  auto& folded = *static_cast<Folded*>(data);
  openChooser(folded.menu, *folded.submenu, folded.title, folded.origin, folded.chosen);
}

}  // namespace

std::string menuLabel(const host::MenuEntry& entry) {
  std::string label = host::withoutMnemonics(entry.title);
  if (entry.folded) label += "…";
  return label;
}

void connectChoice(gpointer item, const host::Choice& choice, Chosen chosen) {
  // GLib runs the deleter when the closure goes, not after an activation, so an item can be chosen
  // repeatedly.
  g_signal_connect_data(
      item, "activate", G_CALLBACK(onActivate), new Activation{choice, chosen},
      [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
}

void connectChooser(gpointer item, const host::BuiltMenu& menu, const host::MenuEntry& entry,
                    Chosen chosen) {
  g_signal_connect_data(
      item, "activate", G_CALLBACK(onOpenChooser),
      new Folded{menu.menu, entry.submenu, entry.title, menu.origin, chosen},
      [](gpointer data, GClosure*) { delete static_cast<Folded*>(data); }, GConnectFlags(0));
}

}  // namespace ov::gtk3
