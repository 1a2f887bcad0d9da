/*
 * Builds modal GTK message windows and blocks until the user responds. new_message makes the
 * window without buttons, so each caller adds its own and then runs the dialog in a nested main
 * loop, where other main-loop sources are still dispatched. The caller destroys the window
 * afterwards, because gtk_dialog_run leaves it alive after a button press.
 */
#include "message.hpp"

namespace tavrel::shell::gtk {
namespace {

GtkWidget* new_message(GtkWindow* parent, GtkMessageType type, const std::string& title,
                       const std::string& text) {
    // The texts are shown as they are: "%s" keeps a stray '%' from being read
    // as a format.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                               "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Tavrel");
    if (!parent)
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    return dialog;
}

} // namespace

void show_message(GtkWindow* parent, const std::string& title, const std::string& text) {
    GtkWidget* dialog = new_message(parent, GTK_MESSAGE_ERROR, title, text);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", GTK_RESPONSE_OK);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

bool ask(GtkWindow* parent, const std::string& title, const std::string& text,
         const std::string& accept, const std::string& decline) {
    GtkWidget* dialog = new_message(parent, GTK_MESSAGE_WARNING, title, text);
    gtk_dialog_add_button(GTK_DIALOG(dialog), decline.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), accept.c_str(), GTK_RESPONSE_ACCEPT);
    // Enter pressed straight away declines; accepting takes a deliberate choice.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Closing the window yields GTK_RESPONSE_DELETE_EVENT, which differs from ACCEPT and so gives
    // false.
    return answer == GTK_RESPONSE_ACCEPT;
}

} // namespace tavrel::shell::gtk
