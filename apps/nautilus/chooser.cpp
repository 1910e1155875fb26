// The chooser in GTK 4: a list view over a tree list model whose rows are
// the menu's items, built as rows expand, so that thousands of folders cost
// only the rows on screen.
#include "nautilus/chooser.h"

#include <gtk/gtk.h>

namespace ov::apps {
namespace {

// What one open window needs, owned by that window. Sharing the menu keeps the items alive, since
// rows hold only plain pointers to them.
struct Chooser {
  std::shared_ptr<const platform::Menu> menu;  // the items rows point into
  host::MenuOrigin origin;
  void (*chosen)(const host::Choice&);
};

constexpr const char* kItem = "orvalune-item";

// Takes the plain object made by rowsOf, not the GtkTreeListRow that the list view wraps around
// it.
const platform::MenuItem* itemOf(gpointer row) {
  return static_cast<const platform::MenuItem*>(g_object_get_data(G_OBJECT(row), kItem));
}

// The rows of a menu's items, separators left out.
GListModel* rowsOf(const platform::Menu& menu) {
  GListStore* store = g_list_store_new(G_TYPE_OBJECT);
  for (const auto& item : menu.items) {
    if (item.separator) continue;
    GObject* row = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    // No destroy function: the item belongs to the menu, and the row only borrows it.
    g_object_set_data(row, kItem, const_cast<platform::MenuItem*>(&item));
    g_list_store_append(store, row);
    // The store holds its own reference, so this one would leak the row.
    g_object_unref(row);
  }
  return G_LIST_MODEL(store);
}

// Builds one level at a time, as the tree model asks for it. Returning nullptr makes the row a
// leaf; a list passes to the model.
GListModel* childRows(gpointer row, gpointer) {
  const platform::MenuItem* item = itemOf(row);
  return item->submenu ? rowsOf(*item->submenu) : nullptr;
}

// Makes the widgets of a cell only. Cells are reused for different rows, so everything that
// depends on the item is set in bindRow.
void setupRow(GtkSignalListItemFactory*, GtkListItem* cell, gpointer) {
  GtkWidget* label = gtk_label_new(nullptr);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  GtkWidget* expander = gtk_tree_expander_new();
  gtk_tree_expander_set_child(GTK_TREE_EXPANDER(expander), label);
  gtk_list_item_set_child(cell, expander);
}

void bindRow(GtkSignalListItemFactory*, GtkListItem* cell, gpointer) {
  auto* row = GTK_TREE_LIST_ROW(gtk_list_item_get_item(cell));
  GtkWidget* expander = gtk_list_item_get_child(cell);
  gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(expander), row);
  gpointer object = gtk_tree_list_row_get_item(row);
  const platform::MenuItem* item = itemOf(object);
  // The getter returned a new reference. The item stays valid after this, as it lives in the menu.
  g_object_unref(object);
  GtkWidget* label = gtk_tree_expander_get_child(GTK_TREE_EXPANDER(expander));
  gtk_label_set_text(GTK_LABEL(label), item->title.c_str());
  gtk_widget_set_sensitive(label, item->isEnabled());
  gtk_list_item_set_activatable(cell, item->isEnabled());
}

// Lets go of the row, so that an unused cell does not keep it alive.
void unbindRow(GtkSignalListItemFactory*, GtkListItem* cell, gpointer) {
  gtk_tree_expander_set_list_row(GTK_TREE_EXPANDER(gtk_list_item_get_child(cell)), nullptr);
}

// Activating a submenu row opens or closes it; an enabled item with a tag closes the window and
// reports the choice. Anything else does nothing.
void onActivate(GtkListView* view, guint position, gpointer data) {
  auto& chooser = *static_cast<Chooser*>(data);
  auto* row = GTK_TREE_LIST_ROW(
      g_list_model_get_item(G_LIST_MODEL(gtk_list_view_get_model(view)), position));
  gpointer object = gtk_tree_list_row_get_item(row);
  const platform::MenuItem* item = itemOf(object);
  g_object_unref(object);
  if (item->submenu) {
    gtk_tree_list_row_set_expanded(row, !gtk_tree_list_row_get_expanded(row));
  } else if (item->tag && item->isEnabled()) {
    const host::Choice choice{chooser.origin, *item->tag, item->title};
    // Copied out first, because destroying the window can free the chooser.
    const auto chosen = chooser.chosen;
    // The window and this chooser go; the choice is a copy.
    gtk_window_destroy(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(view))));
    chosen(choice);
  }
  // This reference came from g_list_model_get_item, and it keeps the row valid even when the
  // window was destroyed above.
  g_object_unref(row);
}

}  // namespace

// The submenu must lie inside the menu's tree: only the menu is kept alive while the window is
// open.
void openChooser(std::shared_ptr<const platform::Menu> menu, const platform::Menu& submenu,
                 const std::string& title, const host::MenuOrigin& origin,
                 void (*chosen)(const host::Choice&)) {
  auto* chooser = new Chooser{std::move(menu), origin, chosen};
  GtkTreeListModel* tree =
      gtk_tree_list_model_new(rowsOf(submenu), FALSE, FALSE, childRows, nullptr, nullptr);
  GtkListItemFactory* factory = gtk_signal_list_item_factory_new();
  g_signal_connect(factory, "setup", G_CALLBACK(setupRow), nullptr);
  g_signal_connect(factory, "bind", G_CALLBACK(bindRow), nullptr);
  g_signal_connect(factory, "unbind", G_CALLBACK(unbindRow), nullptr);
  GtkWidget* list =
      gtk_list_view_new(GTK_SELECTION_MODEL(gtk_single_selection_new(G_LIST_MODEL(tree))), factory);
  g_signal_connect(list, "activate", G_CALLBACK(onActivate), chooser);

  GtkWidget* scrolled = gtk_scrolled_window_new();
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), list);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 460, 520);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_child(GTK_WINDOW(window), scrolled);
  // Inside the file manager the default application is its own, so the chooser stays above the
  // active window. Without one it opens on its own.
  if (auto* application = GTK_APPLICATION(g_application_get_default())) {
    if (GtkWindow* parent = gtk_application_get_active_window(application)) {
      gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    }
  }
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, GdkModifierType(0)),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(window, keys);
  // The only place the chooser is deleted: it goes with the window, however that is closed, and
  // releases its share of the menu.
  g_object_set_data_full(G_OBJECT(window), "orvalune-chooser", chooser,
                         [](gpointer data) { delete static_cast<Chooser*>(data); });
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(list);
}

}  // namespace ov::apps
