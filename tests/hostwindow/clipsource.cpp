// Another program that owns the clipboard with several targets at once, as
// a browser does after a copy (xclip offers one): each target answers with
// the bytes of its file.
//   qz_clipsource TARGET FILE [TARGET FILE ...]
// It prints "ready" once it owns the clipboard and quits when another
// program takes it.

#include <gtk/gtk.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Bytes;

void Get(GtkClipboard*, GtkSelectionData* D, guint Info, gpointer)
{
    const std::string& s = Bytes.at(Info);
    gtk_selection_data_set(D, gtk_selection_data_get_target(D), 8, reinterpret_cast<const guchar*>(s.data()),
        gint(s.size()));
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc < 3 || argc % 2 == 0)
        return 2;
    std::vector<GtkTargetEntry> targets;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::ifstream in(argv[i + 1], std::ios::binary);
        if (!in)
            return 1;
        Bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        targets.push_back({ argv[i], 0, guint(targets.size()) });
    }
    GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!gtk_clipboard_set_with_data(board, targets.data(), guint(targets.size()), Get,
            +[](GtkClipboard*, gpointer) { gtk_main_quit(); }, nullptr))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    gtk_main();
    return 0;
}
