// The process-wide tables that documents on several threads (the GUI
// thread, the image loader's markup documents) reach at once: hyphenation
// languages, exporters and the shared font collection are made and looked
// up under their locks, so every thread gets the one object of a name.
// Meant for ThreadSanitizer builds too.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "qzcanvas/canvas/measurecanvas.h"
#include "qzcanvas/export/exporter.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/text/hyphenation.h"

using namespace qz;

namespace {

constexpr int kThreads = 4;
constexpr int kNames = 40;

// Runs Body(thread, i) for every name on every thread, each thread in its
// own order, and gives back what each call returned.
template <class T, class F> std::vector<std::vector<T>> OnThreads(F Body)
{
    std::vector<std::vector<T>> seen(kThreads, std::vector<T>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kNames; ++k) {
                const int i = t % 2 ? kNames - 1 - k : k;
                seen[size_t(t)][size_t(i)] = Body(t, i);
            }
        });
    for (std::thread& th : threads)
        th.join();
    return seen;
}

template <class T> void ExpectOneObjectPerName(const std::vector<std::vector<T>>& Seen)
{
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(Seen[size_t(t)], Seen[0]) << "thread " << t;
}

TEST(SharedTables, LanguagesAndFontsAreMadeOncePerName)
{
    ExpectOneObjectPerName(OnThreads<TQzLanguage*>(
        [](int, int i) { return TQzLanguage::GetLanguage(u"zz-" + plat::IntToStr(i)); }));
    TQzFontCollection* shared = TQzCanvasClassType::Of<TQzMeasureCanvas>()->SharedFontCollection();
    ExpectOneObjectPerName(OnThreads<TQzFont*>(
        [shared](int, int i) { return shared->GetFont(u"DejaVu Sans", float(8 + i), {}); }));
}

class TNoExporter : public TQzPagedExporter {
public:
    static plat::String FileFormat() { return u"NONE"; }
    void BeginDocument() override { }
    void EndDocument() override { }
    void SavetoStream(plat::TStream&) override { }
};

TEST(SharedTables, ExportersRegisteredAndFoundFromManyThreads)
{
    const TQzPagedExporterClass cls = TQzPagedExporterClassType::Of<TNoExporter>();
    const auto found = OnThreads<TQzPagedExporterClass>([cls](int, int i) {
        const plat::String name = u"threads-" + plat::IntToStr(i);
        TQzPagedExporter::RegisterExporter(name, cls);
        return TQzPagedExporter::FindExporter(name);
    });
    ExpectOneObjectPerName(found);
    EXPECT_EQ(found[0][0], cls);
}

} // namespace
