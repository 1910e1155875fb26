// The chooser in GTK 3: a tree view whose rows are the menu's items, each
// submenu's rows added as it first expands, so that thousands of folders
// cost only the rows opened.
#include "gtk3/chooser.h"

#include <gtk/gtk.h>

namespace ov::gtk3 {
namespace {

enum Column { kTitle, kItem, kEnabled, kColumns };

struct Chooser {
  std::shared_ptr<const platform::Menu> menu;  // the items rows point into
  host::MenuOrigin origin;
  void (*chosen)(const host::Choice&);
};

// The rows of a menu's items under `parent`, separators left out.  A row
// whose item holds a submenu gets one empty row, so that it can expand,
// in place of the submenu's rows until it first does.
void addRows(GtkTreeStore* store, GtkTreeIter* parent, const platform::Menu& menu) {
  for (const auto& item : menu.items) {
    if (item.separator) continue;
    GtkTreeIter row;
    gtk_tree_store_insert_with_values(store, &row, parent, -1, kTitle, item.title.c_str(), kItem,
                                      &item, kEnabled, item.isEnabled(), -1);
    if (item.submenu) gtk_tree_store_insert_with_values(store, nullptr, &row, -1, -1);
  }
}

const platform::MenuItem* itemAt(GtkTreeModel* model, GtkTreeIter* row) {
  gpointer item = nullptr;
  gtk_tree_model_get(model, row, kItem, &item, -1);
  return static_cast<const platform::MenuItem*>(item);
}

gboolean onTestExpandRow(GtkTreeView* view, GtkTreeIter* row, GtkTreePath*, gpointer) {
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  GtkTreeIter child;
  if (gtk_tree_model_iter_children(model, &child, row) && !itemAt(model, &child)) {
    gtk_tree_store_remove(GTK_TREE_STORE(model), &child);
    addRows(GTK_TREE_STORE(model), row, *itemAt(model, row)->submenu);
  }
  return FALSE;  // let it expand
}

void onRowActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn*, gpointer data) {
  auto& chooser = *static_cast<Chooser*>(data);
  GtkTreeModel* model = gtk_tree_view_get_model(view);
  GtkTreeIter row;
  if (!gtk_tree_model_get_iter(model, &row, path)) return;
  const platform::MenuItem* item = itemAt(model, &row);
  if (!item) return;
  if (item->submenu) {
    if (gtk_tree_view_row_expanded(view, path)) {
      gtk_tree_view_collapse_row(view, path);
    } else {
      gtk_tree_view_expand_row(view, path, FALSE);
    }
  } else if (item->tag && item->isEnabled()) {
    const host::Choice choice{chooser.origin, *item->tag, item->title};
    const auto chosen = chooser.chosen;
    // The window and this chooser go; the choice is a copy.
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    chosen(choice);
  }
}

gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  gtk_widget_destroy(window);
  return TRUE;
}

}  // namespace

void openChooser(std::shared_ptr<const platform::Menu> menu, const platform::Menu& submenu,
                 const std::string& title, const host::MenuOrigin& origin,
                 void (*chosen)(const host::Choice&)) {
  auto* chooser = new Chooser{std::move(menu), origin, chosen};
  GtkTreeStore* store = gtk_tree_store_new(kColumns, G_TYPE_STRING, G_TYPE_POINTER, G_TYPE_BOOLEAN);
  addRows(store, nullptr, submenu);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);  // the view holds it
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, nullptr,
                                              gtk_cell_renderer_text_new(), "text", kTitle,
                                              "sensitive", kEnabled, nullptr);
  // Typing finds a title among the rows shown.
  gtk_tree_view_set_search_column(GTK_TREE_VIEW(view), kTitle);
  g_signal_connect(view, "test-expand-row", G_CALLBACK(onTestExpandRow), nullptr);
  g_signal_connect(view, "row-activated", G_CALLBACK(onRowActivated), chooser);

  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 460, 520);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_container_add(GTK_CONTAINER(window), scrolled);
  if (GApplication* application = g_application_get_default(); GTK_IS_APPLICATION(application)) {
    if (GtkWindow* parent = gtk_application_get_active_window(GTK_APPLICATION(application))) {
      gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    }
  }
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
  g_object_set_data_full(G_OBJECT(window), "orvalune-chooser", chooser,
                         [](gpointer data) { delete static_cast<Chooser*>(data); });
  gtk_widget_show_all(window);
  // The first row under the cursor, so that the arrow keys start there.
  GtkTreePath* first = gtk_tree_path_new_first();
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), first, nullptr, FALSE);
  gtk_tree_path_free(first);
  gtk_widget_grab_focus(view);
}

}  // namespace ov::gtk3
