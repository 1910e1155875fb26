// What the GTK 3 file managers' menu items do and say, whatever their type:
// both emit "activate" on the item the user chose.
#pragma once

#include <glib-object.h>

#include <string>
#include <string_view>

#include "host/extension.h"

namespace ov::gtk3 {

using Chosen = void (*)(const host::Choice&);

/// The label of an entry.  Both file managers turn items into actions whose
/// menu items read "_" as the mark of a keyboard mnemonic: it reads as
/// itself (`host::withoutMnemonics`).  A folded submenu's label ends in "…",
/// as it opens a window.
std::string menuLabel(const host::MenuEntry& entry);

/// Choosing `item` calls `chosen` with `choice`.
void connectChoice(gpointer item, const host::Choice& choice, Chosen chosen);

/// Choosing `item`, the folded submenu `entry` of `menu`, opens a chooser
/// over that submenu, whose choice calls `chosen`.
void connectChooser(gpointer item, const host::BuiltMenu& menu, const host::MenuEntry& entry,
                    Chosen chosen);

}  // namespace ov::gtk3
