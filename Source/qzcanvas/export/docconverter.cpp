/*
 * Routes a document, given as a file or a stream, to the registered converter for its format and
 * hands back HTML or plain text. The format comes from the file extension, from the registered
 * qualifier's look at the content, or from the caller; GetConverter then maps that name to a
 * converter. Registrations and lookups share one lazily made registry, with the image converter
 * held apart from it, and both are reached under a single lock. The conversions themselves run
 * after that lock is released.
 */
#include "qzcanvas/export/docconverter.h"

#include <initializer_list>
#include <mutex>

#include "platform/core/exceptions.h"

namespace qz {

namespace {

// Registrations come at start-up and lookups from any thread; the list is
// made and read under this lock.
std::recursive_mutex& RegistryLock()
{
    // Recursive because UnRegisterConverter and GetStreamFormat call registered objects while
    // holding it; such an object may call the registry again on the same thread.
    static std::recursive_mutex lock;
    return lock;
}

using TRegistryGuard = std::lock_guard<std::recursive_mutex>;

std::unique_ptr<TQzDocumentConverter>& Registry()
{
    static std::unique_ptr<TQzDocumentConverter> registry;
    return registry;
}

// The caller must already hold RegistryLock, as the check and the creation are separate steps.
TQzDocumentConverter& MadeRegistry()
{
    std::unique_ptr<TQzDocumentConverter>& r = Registry();
    if (!r)
        r = std::make_unique<TQzDocumentConverter>();
    return *r;
}

IQzImageConverterPtr& TheImageConverter()
{
    static IQzImageConverterPtr converter;
    return converter;
}

// The extension of the file name with its dot ("" without one).
plat::String FileExt(const plat::String& AFileName)
{
    // Searching for separators along with the dot keeps a dot in a folder name from counting:
    // "a.b/c" stops at the slash and gives "", while "x.tar.gz" gives ".gz".
    const size_t dot = AFileName.find_last_of(u"./\\");
    if (dot == plat::String::npos || AFileName[dot] != u'.')
        return {};
    return AFileName.substr(dot);
}

// The format the extension names by itself, or that the file's content
// shows; empty when neither.
plat::String FormatOf(const plat::String& AFileName, std::initializer_list<const char16_t*> Named)
{
    const plat::String ext = plat::UpperCaseASCII(FileExt(AFileName));
    // Mapped by hand, since cutting the dot off would give "HTM" rather than the format name
    // "HTML".
    if (ext == u".HTM")
        return u"HTML";
    // The names in Named must be upper case with their dot, because ext is: ".Pdf" matches u".PDF"
    // and returns "PDF" without opening the file.
    for (const char16_t* n : Named)
        if (ext == n)
            return ext.substr(1);
    return TQzDocumentConverter::GetFileFormat(AFileName);
}

} // namespace

TQzDocumentConverter::TQzDocumentConverter()
    : TQzObjectListOf<TQzDocumentConverterRec>(true)
{
}

void TQzDocumentConverter::RegisterConverter(const plat::String& AFileType, const plat::String& AFileExt,
    const plat::String& AName, IQzDocumentConverterPtr AConverter)
{
    const TRegistryGuard guard(RegistryLock());
    TQzDocumentConverter& r = MadeRegistry();
    for (int32_t i = 0; i < r.Count(); ++i)
        if (r[i]->FileType == AFileType) {
            // Only the converter changes; the entry keeps its position, its extension and its
            // display name, and AFileExt and AName go unused.
            r[i]->Converter = std::move(AConverter);
            return;
        }
    auto rec = std::make_unique<TQzDocumentConverterRec>();
    rec->FileType = AFileType;
    rec->FileExt = AFileExt;
    rec->Name = AName;
    rec->Converter = std::move(AConverter);
    // The list owns its entries, so rec lets go only after Add has succeeded; if Add throws, rec
    // still frees the entry.
    r.Add(rec.get());
    rec.release();
}

void TQzDocumentConverter::UnRegisterConverter(TQzDocumentClass ADocumentClass)
{
    const TRegistryGuard guard(RegistryLock());
    TQzDocumentConverter* r = Registry().get();
    if (!r)
        return;
    for (int32_t i = 0; i < r->Count(); ++i)
        if (r->Get(i)->Converter && r->Get(i)->Converter->DocumentClass() == ADocumentClass) {
            // Deleting shifts the later entries down, so the loop ends here instead of going on
            // with a stale index.
            r->Delete(i);
            return;
        }
}

void TQzDocumentConverter::RegisterFormatQualifier(IQzDocumentFormatQualifierPtr AQualifier)
{
    const TRegistryGuard guard(RegistryLock());
    MadeRegistry().FQualifier = std::move(AQualifier);
}

int32_t TQzDocumentConverter::ConverterCount()
{
    const TRegistryGuard guard(RegistryLock());
    return Registry() ? Registry()->Count() : 0;
}

// The record stays the registry's property: the pointer is good only until its entry is
// unregistered or the registry is freed.
TQzDocumentConverterRec* TQzDocumentConverter::Converters(int32_t Index)
{
    const TRegistryGuard guard(RegistryLock());
    if (!Registry())
        throw plat::EListError(u"List index out of bounds (%d)", { Index });
    return Registry()->Get(Index);
}

IQzDocumentConverterPtr TQzDocumentConverter::GetConverter(plat::StringView AFileFormat)
{
    const TRegistryGuard guard(RegistryLock());
    if (TQzDocumentConverter* r = Registry().get())
        for (int32_t i = 0; i < r->Count(); ++i)
            if (plat::SameText(r->Get(i)->FileType, AFileFormat))
                return r->Get(i)->Converter;
    return nullptr;
}

plat::String TQzDocumentConverter::GetStreamFormat(plat::TStream& ADocument)
{
    const TRegistryGuard guard(RegistryLock());
    TQzDocumentConverter* r = Registry().get();
    if (!r || !r->FQualifier)
        return {};
    // Runs under the lock, so content checks from several threads take turns.
    return r->FQualifier->GetDocumentFormat(ADocument);
}

plat::String TQzDocumentConverter::GetFileFormat(const plat::String& AFileName)
{
    try {
        plat::TFileStream file(AFileName, plat::fmOpenRead | plat::fmShareDenyNone);
        return GetStreamFormat(file);
    } catch (const std::exception&) {
        // A file that is missing or can't be opened counts as unrecognised, which lets FiletoHTML
        // still try the extension.
        return {};
    }
}

plat::String TQzDocumentConverter::FiletoHTML(const plat::String& AFileName)
{
    plat::String format = FormatOf(AFileName, { u".EMF", u".WMF", u".HTML", u".TXT" });
    // Last resort is the bare extension: "a.docx" gives "docx", which GetConverter matches in any
    // case. The min keeps the start within an empty string when there is no extension.
    if (format.empty())
        format = FileExt(AFileName).substr(std::min<size_t>(1, FileExt(AFileName).size()));
    if (format.empty())
        return {};
    IQzDocumentConverterPtr converter = GetConverter(format);
    return converter ? converter->ConvertFileToHTML(AFileName, {}) : plat::String();
}

plat::String TQzDocumentConverter::StreamtoHTML(plat::TStream& AStream, const plat::String& AFormat)
{
    // A format given by the caller skips the qualifier. Otherwise the qualifier reads this same
    // stream first, and nothing here rewinds it before the converter reads on.
    const plat::String format = AFormat.empty() ? GetStreamFormat(AStream) : AFormat;
    IQzDocumentConverterPtr converter = format.empty() ? nullptr : GetConverter(format);
    return converter ? converter->ConvertStreamToHTML(AStream, {}) : plat::String();
}

plat::String TQzDocumentConverter::FiletoText(const plat::String& AFileName, const TQzTextCallback& AOnText)
{
    const plat::String format
        = FormatOf(AFileName, { u".EMF", u".WMF", u".HTML", u".TXT", u".EPUB", u".PDF", u".FB2" });
    IQzDocumentConverterPtr converter = format.empty() ? nullptr : GetConverter(format);
    if (!converter)
        return {};
    // Opened only once a converter is known; unlike in GetFileFormat, a failure to open reaches
    // the caller as an exception.
    plat::TFileStream file(AFileName, plat::fmOpenRead | plat::fmShareDenyNone);
    return converter->ConvertStreamToText(file, {}, AOnText);
}

plat::String TQzDocumentConverter::StreamtoText(plat::TStream& AStream, const TQzTextCallback& AOnText)
{
    const plat::String format = GetStreamFormat(AStream);
    IQzDocumentConverterPtr converter = format.empty() ? nullptr : GetConverter(format);
    return converter ? converter->ConvertStreamToText(AStream, {}, AOnText) : plat::String();
}

void TQzDocumentConverter::RegisterImageConverter(IQzImageConverterPtr AConverter)
{
    const TRegistryGuard guard(RegistryLock());
    TheImageConverter() = std::move(AConverter);
}

IQzImageConverterPtr TQzDocumentConverter::ImageConverter()
{
    const TRegistryGuard guard(RegistryLock());
    return TheImageConverter();
}

void detail::FreeConverters()
{
    const TRegistryGuard guard(RegistryLock());
    // The qualifier goes too, being a member of the registry; a later registration starts a new,
    // empty one.
    Registry().reset();
    TheImageConverter().reset();
}

} // namespace qz
