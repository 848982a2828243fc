#pragma once
// A panel in a real GTK window showing a page from a file, and the same page
// rendered offscreen at the same size (what "qzview --png" writes).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "htmlpanel/htmlpanel.h"
#include "platform/host/headless.h"
#include "windowtest.h"

namespace qz {

inline const char* kPage = "<html><body style='margin:0;font:18px sans-serif'>"
                    "<a href='https://example.org/' style='display:block;height:40px;background:#def'>link</a>"
                    "<p style='margin:0;height:30px'>alpha beta gamma</p>"
                    "<input type=text name=field value='' style='width:150px'>"
                    "<div style='height:2000px;background:linear-gradient(#fff,#369)'></div></body></html>";

struct TWindowFixture {
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<TQzPanel> Panel;
    int W, H;
    std::filesystem::path File;

    TWindowFixture(int AW = 400, int AH = 300, const char* Page = kPage)
        : W(AW)
        , H(AH)
    {
        File = std::filesystem::temp_directory_path() / ("qzwindow_" + std::to_string(::getpid()) + ".html");
        std::ofstream(File) << Page;
        Form = Gtk().CreateWindow(nullptr, W, H);
        Panel = std::make_unique<TQzPanel>(&Gtk());
        Panel->SetBounds(W, H);
        Panel->SetParent(Form.get());
        Panel->LoadFromFile(plat::UTF8ToString(File.string()));
        Form->SetVisible(true);
        gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(plat::GtkWidgetOf(*Form))), 0, 0);
        PumpUntil([&] { return gtk_widget_get_mapped(plat::GtkLayoutOf(*Panel->Window())); });
        Pump(300);
    }
    ~TWindowFixture()
    {
        Panel.reset();
        Form.reset();
        Pump(50);
        std::filesystem::remove(File);
    }
    // The screen point of a client point of the panel.
    plat::TPoint At(int X, int Y) { return Panel->Window()->ClientToScreen(plat::TPoint(X, Y)); }
    std::string Move(int X, int Y)
    {
        const plat::TPoint p = At(X, Y);
        return "mousemove --sync " + std::to_string(p.X) + " " + std::to_string(p.Y);
    }
    // What the window shows, read back from the X server.
    plat::TBitmap32 Capture() { return CaptureWindow(*Panel->Window(), Panel->ClientWidth(), Panel->ClientHeight()); }
    // The same page and size rendered offscreen at an offset (what
    // "qzview --png" writes).
    // Prepare may move the page's boxes first.
    plat::TBitmap32 Offscreen(int ScrollY = 0, const std::function<void(TQzPanel&)>& Prepare = nullptr)
    {
        plat::THeadlessHost host;
        auto form = host.CreateWindow(nullptr, Panel->ClientWidth(), Panel->ClientHeight());
        TQzPanel p(&host);
        p.SetBounds(Panel->ClientWidth(), Panel->ClientHeight());
        p.SetParent(form.get());
        p.LoadFromFile(plat::UTF8ToString(File.string()));
        if (ScrollY)
            p.ScrollY(ScrollY);
        host.ProcessMessages();
        if (Prepare) {
            Prepare(p);
            host.ProcessMessages();
        }
        plat::TBitmap32 b;
        b.SetSize(p.ClientWidth(), p.ClientHeight());
        b.CopyRect(p.Window()->BackBuffer(), 0, 0, b.Width(), b.Height(), 0, 0);
        return b;
    }
};

} // namespace qz
