/*
 * Keeps the process-wide table from format name to exporter class, and supplies the page
 * bookkeeping and file saving that concrete exporters inherit. RegisterExporter makes the table on
 * first use, FindExporter reads it and FreeExporters drops it, all under one lock that isn't
 * recursive, so none of them may call another while holding it.
 */
#include "qzcanvas/export/exporter.h"

#include <mutex>

#include "qzdictionary/typeddictionary.h"

namespace qz {

namespace {

class TQzExporterContainer : public plat::TObject {
public:
    plat::String Format;
    TQzPagedExporterClass ExporterClass = nullptr;
};

using TQzExporterList = TQzTypedObjectDictionary<TQzExporterContainer, &TQzExporterContainer::Format>;

// The list is made and read under this lock: exporters register at
// start-up, documents look them up from any thread.
std::mutex& ExportersLock()
{
    static std::mutex lock;
    return lock;
}

std::unique_ptr<TQzExporterList>& Exporters()
{
    static std::unique_ptr<TQzExporterList> list;
    return list;
}

} // namespace

TQzPagedExporter::TQzPagedExporter() = default;

bool TQzPagedExporter::RenderPage(TQzMetaList&, float APageWidthPixels, float APageHeightPixels)
{
    // fPage starts at -1, so the first call makes it 0 and the third makes it 2.
    ++fPage;
    FPageWidthPixels = APageWidthPixels;
    FPageHeightPixels = APageHeightPixels;
    return true;
}

void TQzPagedExporter::SavetoFile(const plat::String& AFileName)
{
    plat::TMemoryStream document;
    // If this throws, the file isn't opened yet, and an existing one keeps its content.
    SavetoStream(document);
    plat::TFileStream file(AFileName, plat::fmCreate);
    document.SaveToStream(file);
}

void TQzPagedExporter::RegisterExporter(const plat::String& AFormat, TQzPagedExporterClass AExporterClass)
{
    const std::lock_guard<std::mutex> guard(ExportersLock());
    std::unique_ptr<TQzExporterList>& list = Exporters();
    if (!list)
        list = std::make_unique<TQzExporterList>(4, true);
    TQzExporterContainer* entry = nullptr;
    if (!list->TryGetValue(AFormat, entry)) {
        entry = new TQzExporterContainer;
        // Format is the dictionary's key field, so it is set before the entry is added.
        entry->Format = AFormat;
        list->AddObject(entry);
    }
    // Reached for new and existing entries alike, so registering a format again swaps its class
    // without a second entry.
    entry->ExporterClass = AExporterClass;
}

TQzPagedExporterClass TQzPagedExporter::FindExporter(plat::StringView AFormat)
{
    const std::lock_guard<std::mutex> guard(ExportersLock());
    TQzExporterContainer* entry = nullptr;
    const std::unique_ptr<TQzExporterList>& list = Exporters();
    // Gives null before the first registration and after FreeExporters. The caller receives the
    // class handle, not the entry, so freeing the table later doesn't affect it.
    return list && list->TryGetValue(AFormat, entry) ? entry->ExporterClass : nullptr;
}

void detail::FreeExporters()
{
    const std::lock_guard<std::mutex> guard(ExportersLock());
    Exporters().reset();
}

} // namespace qz
