// Plain GTK message windows for the moments the page cannot speak: a start
// that cannot use its data folder, a page that keeps dying, a close that
// would lose a change. Main thread only; GTK must be initialised.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace tavrel::shell::gtk {

// Shows a message with one 确定 button and returns when it is closed.
// `parent` may be null (then it stands alone, centred on the screen).
void show_message(GtkWindow* parent, const std::string& title, const std::string& text);

// Asks a question with two answers and returns true for `accept`. Closing the
// message window counts as `decline`, the safe answer.
bool ask(GtkWindow* parent, const std::string& title, const std::string& text,
         const std::string& accept, const std::string& decline);

} // namespace tavrel::shell::gtk
