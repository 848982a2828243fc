// qzdemo: the demo application. A main window with a side bar of demo
// pages; each page is made the first time its entry is clicked.
//
//     qzdemo                 runs on the display ($DISPLAY)
//     qzdemo --first-paint   prints the time from start to the first painted
//                            frame, then the first switch to every page (ms
//                            each), and exits

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/UnitMain.h"
#include "app/startup.h"
#include "platform/core/exceptions.h"
#include "platform/host/gtk/gtkhost.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock is used so that a change of the system time cannot distort a measurement.
double Ms(Clock::time_point From) { return std::chrono::duration<double, std::milli>(Clock::now() - From).count(); }

} // namespace

// Exits with 2 for an unknown argument, with 1 when there is no display, no painted frame or an
// exception, and otherwise with 0.
int main(int argc, char** argv)
{
    // Read before anything else, so the first-paint figure includes creating the host and all of
    // the start-up.
    const auto start = Clock::now();
    bool firstPaint = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--first-paint") == 0)
            firstPaint = true;
        else {
            std::fprintf(stderr, "usage: qzdemo [--first-paint]\n");
            return 2;
        }
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Either variable is enough, and an empty one counts as unset. Only the names are checked
    // here; a display that is named but cannot be reached gets past this test.
    if ((!display || !*display) && (!wayland || !*wayland)) {
        std::fprintf(stderr,
            "qzdemo: there is no display to open a window on (DISPLAY is not set).\n"
            "Run it under a virtual X server instead, for example:\n"
            "    xvfb-run -a -s \"-screen 0 1400x900x24\" %s\n",
            argv[0]);
        return 1;
    }
    try {
        std::unique_ptr<plat::IWindowHost> host = plat::CreateGtkHost();
        // The pointer is a plain one and host keeps the ownership, so host has to stay alive while
        // it is set.
        plat::SetWindowHost(host.get());
        qz::QzDemoStartup();
        int result = 0;
        {
            // The inner block destroys the form before QzDemoShutdown stops the units it was built
            // on.
            qz::TForm1 form(*host);
            if (firstPaint) {
                bool painted = false;
                form.SideBarPanel->AfterPaint = [&](plat::TObject*) { painted = true; };
                form.Show();
                auto pump = [&](const std::function<bool()>& Done) {
                    const auto end = Clock::now() + std::chrono::seconds(20);
                    // Sleeps only when no message was handled. Done is asked once more after the
                    // loop, so running into the 20 second limit yields false.
                    while (!Done() && Clock::now() < end)
                        if (!host->ProcessMessages())
                            std::this_thread::sleep_for(std::chrono::microseconds(200));
                    return Done();
                };
                if (!pump([&] { return painted; })) {
                    std::fprintf(stderr, "qzdemo: no frame was painted\n");
                    return 1;
                }
                std::printf("first painted frame: %.1f ms\n", Ms(start));
                for (int id = 0; id < int(qz::FrameRegistry().size()); ++id) {
                    // Taken before the click, so building the page is part of the time. The loop
                    // below ends after 1000 rounds even if the page keeps queueing messages.
                    const auto t = Clock::now();
                    form.SideBarPanelUrlClick(form.SideBarLink(id));
                    // Until what the switch queued (paints, layout) ran.
                    for (int n = 0; n < 1000 && host->ProcessMessages(); ++n) {
                    }
                    std::printf("first switch to page %d: %.1f ms\n", id, Ms(t));
                }
                // Puts the figures out before the form and the units are torn down.
                std::fflush(stdout);
            } else {
                form.Show();
                host->Run();
            }
        }
        qz::QzDemoShutdown();
        plat::SetWindowHost(nullptr);
        return result;
    } catch (const plat::Exception& e) {
        // The message is a plat::String and has to become UTF-8 bytes before %s can print it.
        std::fprintf(stderr, "qzdemo: %s\n", plat::StringToUTF8(e.Message()).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qzdemo: %s\n", e.what());
        return 1;
    }
}
