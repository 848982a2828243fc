/*
 * Holds the settings that documents share and answers their requests for text, bytes and images.
 * Text goes to the installed resolver if there is one, otherwise to a local file that the sender's
 * file policy lets through. Images come from a registered source, picked by the URL's first part,
 * or are queued for a background loader made on demand. Style lines are only collected when added
 * and are parsed when the sheet is next asked for. One recursive lock guards this state; it is let
 * go before the resolver or the loader is called, as the loader needs it to read settings.
 */
#include "htmldraw/document/global.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include "htmldraw/document/document.h"
#include "htmldraw/images/imageloader.h"
#include "platform/core/exceptions.h"
#include "platform/threads/mainthread.h"
#include "platform/core/resources.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzutils/strutils.h"
#include "qzutils/textfiles.h"
#include "qzutils/urlutils.h"

namespace qz {

namespace {

// Does not own the object: the constructor enters itself here and the destructor takes itself out.
std::atomic<TQzGlobal*> gInstance { nullptr };

// The folder of the document's file, else of the program.
plat::String BaseFolderOf(const TQzDocument* Doc)
{
    if (Doc && !Doc->CurrentFile().empty())
        return plat::UTF8ToString(
            std::filesystem::path(plat::StringToUTF8(Doc->CurrentFile())).parent_path().string());
    return ProgramFolder();
}

} // namespace

// "LOGO:10" asks for the resource LOGO of type number 10, "LOGO:PNG" for one of the type named
// PNG, and "LOGO" alone for a bitmap. ImageData is left as it was when the result is false.
bool TQzVirtualImageRes::GetImage(const plat::String& URL, TQzBytes& ImageData, int DPI)
{
    (void)DPI;
    const size_t colon = URL.find(u':');
    const plat::String name = URL.substr(0, colon);
    if (name.empty())
        return false;
    plat::TResourceId type(plat::RT_BITMAP);
    if (colon != plat::String::npos) {
        const plat::String text = URL.substr(colon + 1);
        int number = 0;
        type = plat::TryStrToInt(text, number) ? plat::TResourceId(number) : plat::TResourceId(text);
    }
    std::vector<uint8_t> bytes;
    if (!plat::LoadResource(plat::TResourceId(name), type, bytes))
        return false;
    ImageData.assign(bytes.begin(), bytes.end());
    return true;
}

plat::String ProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current folder stands in.
    return ec ? plat::String(u".") : plat::UTF8ToString(exe.parent_path().string());
}

TQzGlobal::TQzGlobal()
{
    TQzGlobal* none = nullptr;
    // Test and entry are one atomic step, so of two threads constructing at once just one
    // succeeds. The other throws, and as its destructor then never runs, the winner's entry stays.
    if (!gInstance.compare_exchange_strong(none, this))
        throw plat::Exception(u"Only single instance of TQzGlobal is allowed");
    FSources.SetSorted(true);
    FScriptAdapterClass = []() { return std::make_unique<TQzScriptAdapter>(); };
}

TQzGlobal::~TQzGlobal()
{
    // The loader reads the object's resolver: it stops first.
    StopImageLoader();
    // Registration released the sources from their unique_ptr, so they have to be freed here.
    FSources.FreeListObjects();
    TQzGlobal* self = this;
    gInstance.compare_exchange_strong(self, nullptr);
}

void TQzGlobal::StopImageLoader()
{
    // The loader is moved out under the lock but stopped and destroyed after it is let go, because
    // its thread may need the lock to read OnGetUrl. A second call finds no loader and does
    // nothing.
    std::unique_ptr<TQzImageLoader> loader;
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        loader = std::move(FImageLoader);
    }
    if (loader) {
        loader->Terminate();
        if (plat::ModuleIsLib())
            (void)loader.release(); // the module's loader may have frozen it
        else
            loader.reset();
    }
}

CQzScriptAdapter TQzGlobal::ScriptAdapterClass() const
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FScriptAdapterClass;
}

void TQzGlobal::SetScriptAdapterClass(CQzScriptAdapter Value)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FScriptAdapterClass = std::move(Value);
}

// Hands out a copy, so the caller can run the resolver without the lock even while another thread
// replaces it.
TGlobalGetUrlEvent TQzGlobal::OnGetUrl() const
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FOnGetUrl;
}

void TQzGlobal::SetOnGetUrl(TGlobalGetUrlEvent Value)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FOnGetUrl = std::move(Value);
}

std::vector<plat::String> TQzGlobal::Styles() const
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FStyles;
}

void TQzGlobal::SetStyles(std::vector<plat::String> Value)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FStyles = std::move(Value);
    // Assigned lines are all new: the sheet is made again from them.
    FStyleSheet.reset();
    FLastParsedLine = -1;
}

void TQzGlobal::AddStyle(const plat::String& Line)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FStyles.push_back(Line);
}

bool TQzGlobal::HasStyles() const
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return !FStyles.empty();
}

TCSSStyleSheet& TQzGlobal::StyleSheet()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!FStyleSheet)
        FStyleSheet = std::make_unique<TCSSStyleSheet>();
    plat::String added;
    for (size_t i = size_t(FLastParsedLine + 1); i < FStyles.size(); ++i)
        added += FStyles[i];
    FLastParsedLine = int(FStyles.size()) - 1;
    if (!added.empty())
        FStyleSheet->Parse(added);
    return *FStyleSheet;
}

// An installed resolver has the last word: an empty answer does not fall back to a file. A file
// that is refused, missing or unreadable gives empty text, not an exception.
plat::String TQzGlobal::GetURL(TQzDocument* Sender, const plat::String& Url, TElement* Element)
{
    if (const TGlobalGetUrlEvent resolver = OnGetUrl())
        return resolver(Sender, Url, Element);
    const plat::String path = LocalPathOf(Sender, Url);
    if (path.empty())
        return {};
    try {
        return FileToString(path);
    } catch (const plat::Exception&) {
        return {};
    }
}

// True with empty Bytes means that no file could be read; false tells the caller to take the text
// from GetURL.
bool TQzGlobal::GetURLBytes(TQzDocument* Sender, const plat::String& Url, std::string& Bytes)
{
    Bytes.clear();
    if (OnGetUrl())
        return false;
    const plat::String path = LocalPathOf(Sender, Url);
    if (path.empty())
        return true;
    try {
        Bytes = FileToRawString(path);
    } catch (const plat::Exception&) {
        Bytes.clear();
    }
    return true;
}

plat::String TQzGlobal::LocalPathOf(TQzDocument* Sender, const plat::String& Url) const
{
    // Decoded before the checks, so that "http%3A//host" is recognised as a network address too.
    const plat::String u = URLDecodeUTF8(Url);
    // A network address or another scheme is no local file.
    if (StrStartsWith(u, u"//") || StrStartsWith(u, u"\\\\")
        || (u.find(u"://") != plat::String::npos && !plat::SameTextASCII(plat::StringView(u).substr(0, 7), u"file://")))
        return {};
    // Without a sender the default policy applies, which confines the file to the program's
    // folder.
    const TQzFilePolicy policy = Sender ? Sender->FilePolicy : TQzFilePolicy {};
    const plat::String path = policy.LocalPath(BaseFolderOf(Sender), u);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(plat::StringToUTF8(path), ec))
        return {};
    return path;
}

void TQzGlobal::AssignStyleSheetTo(TCSSStyleSheet& Dest)
{
    // Held across parsing and copying, so no other thread can change the sheet in between;
    // StyleSheet takes the lock again, which needs it to be recursive.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    Dest.Assign(StyleSheet());
}

void TQzGlobal::LoadImage(TQzDocument* Doc, const plat::String& Url, TQzImage* Image, bool IsInline)
{
    TQzImageLoader* loader;
    {
        std::lock_guard<std::recursive_mutex> guard(FLock);
        if (!FImageLoader) {
            FImageLoader = std::make_unique<TQzImageLoader>(*this);
            // Set along with the loader: an image freed while loading is withdrawn from it. The
            // hook looks both objects up anew each time, as either may be gone by then.
            TQzImages::SetFreeingLoadingImage([](TQzImage* Image) {
                if (TQzGlobal* global = QzGlobalIfExists())
                    if (TQzImageLoader* running = global->ImageLoader())
                        running->Forget(Image);
            });
        }
        loader = FImageLoader.get();
    }
    loader->LoadImage(Url, Doc, Image, IsInline);
}

TQzImageLoader* TQzGlobal::ImageLoader() const
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    return FImageLoader.get();
}

bool TQzGlobal::ImageLoaderTerminating() const
{
    const TQzImageLoader* loader = ImageLoader();
    return loader && loader->Terminated();
}

void TQzGlobal::UnsubscribeLoads(TQzDocument* Doc)
{
    // Not under the object's lock: the wait for a load in progress would
    // hold it against the loader, which reads OnGetUrl.
    if (TQzImageLoader* loader = ImageLoader())
        loader->Unsubscribe(Doc);
}

bool TQzGlobal::IsVirtualImage(const plat::String& Url) const
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const size_t slash = Url.find(u'/');
    const plat::String name = plat::LowerCase(Url.substr(0, slash));
    int index = 0;
    return !name.empty() && FSources.Find(name, index);
}

// "_Resource/LOGO:10" finds the source "_resource" and passes it "LOGO:10"; without a slash the
// source gets an empty URL. The source runs with the lock held, so a slow one delays other users
// of the settings. Without a sender, 96 DPI is assumed.
bool TQzGlobal::GetImage(TQzDocument* Sender, const plat::String& URL, TQzBytes& ImageData)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const size_t slash = URL.find(u'/');
    const plat::String name = plat::LowerCase(URL.substr(0, slash));
    int index = 0;
    if (name.empty() || !FSources.Find(name, index))
        return false;
    // The cast holds because RegisterVirtualImageSource alone adds objects to this list.
    auto* source = static_cast<TQzVirtualImageSource*>(FSources.GetObject(index));
    const plat::String rest = slash == plat::String::npos ? plat::String() : URL.substr(slash + 1);
    return source->GetImage(rest, ImageData, Sender ? Sender->DPI() : 96);
}

void TQzGlobal::RegisterVirtualImageSource(const plat::String& SourceName, std::unique_ptr<TQzVirtualImageSource> Source)
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // Stored in lower case because the lookups lower-case the URL's part before searching.
    FSources.AddObject(plat::LowerCase(SourceName), Source.release());
}

} // namespace qz
