// qzedit: opens an HTML file in an editor window; Ctrl+S saves it. A
// selection made with the mouse brings up a floating toolbar above it
// (character formats, alignment, indent and colours; a link and a picture,
// each asked for in a dialog; the character map), which fades as the
// pointer moves away from it. --fonts puts a font list above the page: it
// shows the family at the caret and sets the selection's. Misspelled words
// (hunspell, American English) are underlined; a click on one lists
// hunspell's suggestions, and Alt+F7 goes to the next one. --dock docks the
// editor's own toolbar along the bottom edge, where its buttons follow the
// caret. --track AUTHOR turns change tracking on: what is typed and
// deleted is marked with the author's name and the time.
//
//     qzedit [-w WIDTH] [-h HEIGHT] [--fonts] [--dock] [--track AUTHOR] FILE
//     qzedit [-w WIDTH] [-h HEIGHT] --png OUT.png FILE
//
// --png renders the page as the editor window would show it, without a
// display.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>

#include "hunspellchecker.h"
#include "htmledit/htmledit.h"
#include "qzeditcontext/qzeditcontext.h"
#include "qzmatheditor/mathunit.h"
#include "qzmathml/mathunit.h"
#include "qzsvg/svgunit.h"
#include "qztables/tablesunit.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/imagecodecs.h"
#include "platform/host/gtk/gtkhost.h"
#include "platform/host/headless.h"

namespace {

// --help asks for the usage: it goes to standard output, and is no error.
int Usage(bool Asked = false)
{
    std::fprintf(Asked ? stdout : stderr, "usage: qzedit [-w WIDTH] [-h HEIGHT] [--fonts] [--dock] [--track AUTHOR] [--png OUT.png] FILE\n");
    return Asked ? 0 : 2;
}

plat::String AbsolutePath(const std::string& a)
{
    char buf[4096];
    if (a.empty() || a[0] == '/' || !realpath(a.c_str(), buf))
        return plat::UTF8ToString(a);
    return plat::UTF8ToString(buf);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return Usage(true);
    int width = 1024, height = 768;
    std::string png, file, author;
    bool fontList = false, dock = false, track = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "-w" || a == "-h" || a == "--png" || a == "--track") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--track") {
                track = true;
                author = v;
            } else if (a == "-w")
                width = std::atoi(v.c_str());
            else if (a == "-h")
                height = std::atoi(v.c_str());
            else
                png = v;
        } else if (a == "--fonts")
            fontList = true;
        else if (a == "--dock")
            dock = true;
        else if (!a.empty() && a[0] == '-')
            return Usage();
        else
            file = a;
    }
    if (file.empty() || width <= 0 || height <= 0)
        return Usage();
    const plat::String path = AbsolutePath(file);
    try {
        qz::QzHtmlPanelEnsureStarted();
        qz::QzTablesEnsureStarted();
        qz::QzSVGEnsureStarted();
        qz::QzMathMLEnsureStarted();
        qz::QzMathEditorEnsureStarted();
        qz::QzEditContextEnsureStarted();
        if (!png.empty()) {
            plat::THeadlessHost host;
            auto form = host.CreateWindow(nullptr, width, height);
            qz::THtmlEditor editor(&host);
            editor.SetBounds(width, height);
            editor.SetParent(form.get());
            editor.LoadFromFile(path);
            host.ProcessMessages();
            const std::string bytes = plat::EncodePNG(editor.Window()->BackBuffer());
            std::ofstream out(png, std::ios::binary);
            out.write(bytes.data(), std::streamsize(bytes.size()));
            if (!out)
                throw plat::Exception(u"Cannot write " + plat::UTF8ToString(png));
            return 0;
        }
        std::unique_ptr<plat::IWindowHost> host = plat::CreateGtkHost();
        plat::SetWindowHost(host.get());
        auto form = host->CreateWindow(nullptr, width, height);
        const plat::String title = plat::UTF8ToString(file) + u" - qzedit";
        form->SetTitle(title);
        std::string missing;
        qz::QzSpellChecker = CreateHunspellChecker(missing);
        if (!qz::QzSpellChecker)
            std::fprintf(stderr, "qzedit: no spelling check: %s not installed\n", missing.c_str());
        qz::THtmlEditor editor(host.get());
        // The tool's own toolbar above a selection (below) takes the place
        // of the editor's.
        editor.SetOptions(editor.Options() - qz::TQzEditorOptions { qz::eoSelectionToolbar });
        if (dock)
            editor.SetOptions(editor.Options() + qz::TQzEditorOptions { qz::eoContextToolbar });
        editor.SetSpellChecking(qz::QzSpellChecker != nullptr);
        editor.TrackChanges = track;
        editor.Author = plat::UTF8ToString(author);
        qz::TQzFontCombo fonts(host.get());
        const int top = fontList ? 30 : 0;
        editor.SetBounds(width, height - top);
        editor.SetParent(form.get());
        editor.Window()->SetPosition(0, top);
        form->Events.OnResize
            = [&](plat::IHostWindow& w) { editor.SetBounds(w.ClientWidth(), std::max(w.ClientHeight() - top, 1)); };
        if (fontList) {
            fonts.SetBounds(4, 4, 240, 22);
            fonts.SetParent(form.get());
            fonts.Loaded();
            fonts.SetEditor(&editor);
        }
        editor.OnChange = [&](plat::TObject*) { form->SetTitle(u"*" + title); };
        // Ctrl+S is the tool's own key: the editor never sees it.
        editor.OnKeyDown = [&](plat::TObject*, uint16_t& Key, plat::TShiftState Shift) {
            if (Key != u'S' || !Shift.Contains(plat::ssCtrl))
                return;
            Key = 0;
            plat::String message;
            if (editor.SavetoFile(path, &message))
                form->SetTitle(title);
            else
                std::fprintf(stderr, "qzedit: %s\n", plat::StringToUTF8(message).c_str());
        };
        editor.LoadFromFile(path);
        qz::TQzEditContextPanel toolbar(&editor, nullptr, host.get());
        toolbar.Add(qz::ItemClass<qz::TQzEditContexBold>())
            .Add(qz::ItemClass<qz::TQzEditContextItalic>())
            .Add(qz::ItemClass<qz::TQzEditContextUnderline>())
            .Add(qz::ItemClass<qz::TQzEditContexStrike>())
            .Add(qz::ItemClass<qz::TQzEditContextSpace>())
            .Add(qz::ItemClass<qz::TQzEditContextLink>())
            .Add(qz::ItemClass<qz::TQzEditContextAddImage>())
            .Add(qz::ItemClass<qz::TQzEditContextTextStyle>())
            .Add(qz::ItemClass<qz::TQzEditContextLineHeight>())
            .Add(qz::ItemClass<qz::TQzEditContextTextCase>())
            .Add(qz::ItemClass<qz::TQzEditContextColumns>())
            .Add(qz::ItemClass<qz::TQzEditContextSpace>())
            .Add(qz::ItemClass<qz::TQzEditContexAlignLeft>())
            .Add(qz::ItemClass<qz::TQzEditContexAlignCenter>())
            .Add(qz::ItemClass<qz::TQzEditContexAlignRight>())
            .Add(qz::ItemClass<qz::TQzEditContexAlignFull>())
            .Add(qz::ItemClass<qz::TQzEditContextSpace>())
            .Add(qz::ItemClass<qz::TQzEditContextDecreaseIndent>())
            .Add(qz::ItemClass<qz::TQzEditContextIncreaseIndent>())
            .Add(qz::ItemClass<qz::TQzEditContextSpace>())
            .Add(qz::ItemClass<qz::TQzEditContextAddTable>())
            .Add(qz::ItemClass<qz::TQzEditContextRowBelow>())
            .Add(qz::ItemClass<qz::TQzEditContextSpace>())
            .Add(qz::ItemClass<qz::TQzEditContextTextColor>())
            .Add(qz::ItemClass<qz::TQzEditContextBGColor>())
            .Add(qz::ItemClass<qz::TQzEditContextSymbol>())
            .Add(qz::ItemClass<qz::TQzEditContextSpace>())
            .Add(qz::ItemClass<qz::TQzEditContextEquation>());
        // Above the selection once the mouse has made it; the toolbar's own
        // clicks keep the selection and only refresh the buttons.
        plat::IHostWindow& win = *editor.Window();
        auto mouseUp = win.Events.OnMouseUp;
        win.Events.OnMouseUp
            = [&, mouseUp](plat::IHostWindow& W, plat::TMouseButton B, plat::TShiftState S, int X, int Y) {
                  if (mouseUp)
                      mouseUp(W, B, S, X, Y);
                  if (!editor.Selected() || toolbar.Showing())
                      return;
                  const plat::TRectF r = editor.GetSelectionRect();
                  const plat::TPoint p = W.ClientToScreen({ int(r.Left), int(r.Top) });
                  toolbar.Show(p.X, std::max(0, p.Y - int(std::ceil(34 * toolbar.ScreenScale))));
              };
        auto mouseMove = win.Events.OnMouseMove;
        win.Events.OnMouseMove = [&, mouseMove](plat::IHostWindow& W, plat::TShiftState S, int X, int Y) {
            if (mouseMove)
                mouseMove(W, S, X, Y);
            const plat::TPoint p = W.ClientToScreen({ X, Y });
            toolbar.UpdateState(p.X, p.Y, float(editor.CurrentDPI) / 96);
        };
        // A press in the page ends the toolbar (a preview still open is
        // taken back); a caret move only refreshes its buttons, as it may
        // come from the toolbar's own commands.
        auto mouseDown = win.Events.OnMouseDown;
        win.Events.OnMouseDown
            = [&, mouseDown](plat::IHostWindow& W, plat::TMouseButton B, plat::TShiftState S, int X, int Y) {
                  toolbar.Hide();
                  if (mouseDown)
                      mouseDown(W, B, S, X, Y);
              };
        editor.OnCaretMoved = [&](plat::TObject*) {
            if (toolbar.Showing() && editor.Selected())
                toolbar.UpdateItemsState();
        };
        form->SetVisible(true);
        editor.Window()->SetFocus();
        host->Run();
        qz::QzSpellChecker.reset();
        plat::SetWindowHost(nullptr);
        return 0;
    } catch (const plat::Exception& e) {
        std::fprintf(stderr, "qzedit: %s\n", plat::StringToUTF8(e.Message()).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qzedit: %s\n", e.what());
        return 1;
    }
}
