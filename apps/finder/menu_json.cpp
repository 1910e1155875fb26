/*
 * Writes a menu tree depth first, with a stack of frames in place of recursion: each frame is a
 * menu whose object and "items" array are still open, with the index of its next item.
 */
#include "finder/menu_json.h"

#include <vector>

namespace ov::apps {

void writeMenu(platform::json::Writer& w, const platform::Menu& root) {
  struct Frame {
    const platform::Menu* menu;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  w.beginObject();
  w.key("items");
  w.beginArray();
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.menu->items.size()) {
      w.endArray();
      w.endObject();  // the menu
      stack.pop_back();
      if (!stack.empty()) w.endObject();  // the item that holds it
      continue;
    }
    // The index moves on before a submenu is pushed, as push_back may move the frames and leave
    // this reference dangling.
    const platform::MenuItem& item = frame.menu->items[frame.next++];
    w.beginObject();
    if (item.separator) {
      w.key("separator");
      w.boolean(true);
      w.endObject();
      continue;
    }
    w.key("title");
    w.string(item.title);
    w.key("enabled");
    w.boolean(item.isEnabled());
    w.key("image");
    if (item.image) {
      w.string(*item.image);
    } else {
      w.null();
    }
    if (item.tag) {
      w.key("tag");
      w.integer(*item.tag);
    }
    if (item.action) {
      w.key("action");
      w.string(*item.action);
    }
    // Comes last because the item's object stays open while its submenu is written: for A holding
    // only B, the pop after B writes ] and }, then the } of A.
    if (item.submenu) {
      w.key("submenu");
      w.beginObject();
      w.key("items");
      w.beginArray();
      stack.push_back({item.submenu.get(), 0});
      continue;
    }
    w.endObject();
  }
}

}  // namespace ov::apps
