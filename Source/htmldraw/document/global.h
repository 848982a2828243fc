#pragma once
// The process-wide settings object: the global URL resolver, the virtual
// image sources, the global style sheet built from its Styles lines, the
// script adapter class of new documents, and the entry points of the
// background image loader. There is one, made on first use under the
// document unit's lock and kept until the unit's finalisation.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "htmlcss/sheet/cssstylesheet.h"
#include "htmldraw/events/scriptadapter.h"
#include "platform/core/lists.h"
#include "platform/text/ustring.h"
#include "qzcanvas/canvas/drawtypes.h"
#include "qzutils/faststringlist.h"

namespace qz {

class TElement;
class TQzDocument;

// A named source of images ("_resource/LOGO"): the part after the first
// "/" of a URL goes to it.
class TQzVirtualImageSource : public plat::TObject {
public:
    virtual bool GetImage(const plat::String& URL, TQzBytes& ImageData, int DPI) = 0;
};

// The source "_resource": the program's resources. The URL is a resource
// name, then optionally ":" and a type (a number, or a type name); the
// type is 2 (bitmap) without one. DPI is not used.
class TQzVirtualImageRes : public TQzVirtualImageSource {
public:
    bool GetImage(const plat::String& URL, TQzBytes& ImageData, int DPI) override;
};

class TQzImage;
class TQzImageLoader;

using TGlobalGetUrlEvent = std::function<plat::String(TQzDocument* Sender, const plat::String& Url, TElement* Element)>;

class TQzGlobal {
public:
    // Exception "Only single instance of TQzGlobal is allowed" when one
    // exists already.
    TQzGlobal();
    ~TQzGlobal();
    TQzGlobal(const TQzGlobal&) = delete;
    TQzGlobal& operator=(const TQzGlobal&) = delete;

    CQzScriptAdapter ScriptAdapterClass() const;
    void SetScriptAdapterClass(CQzScriptAdapter Value);
    TGlobalGetUrlEvent OnGetUrl() const;
    void SetOnGetUrl(TGlobalGetUrlEvent Value);
    // The lines of the global style sheet (read by documents on any thread).
    std::vector<plat::String> Styles() const;
    void SetStyles(std::vector<plat::String> Value);
    void AddStyle(const plat::String& Line);
    bool HasStyles() const;

    // The text of a resource: OnGetUrl's answer; otherwise a local file
    // (the URL decoded, relative to the folder of the sender's CurrentFile
    // or of the program), read when the sender's file policy allows it.
    plat::String GetURL(TQzDocument* Sender, const plat::String& Url, TElement* Element);
    // The bytes of the local file GetURL would read (empty when it reads
    // none); false, and nothing read, when OnGetUrl answers instead, whose
    // text is already decoded.
    bool GetURLBytes(TQzDocument* Sender, const plat::String& Url, std::string& Bytes);
    // Queues the image for the background loader, which is made on the
    // first call (one per process).
    void LoadImage(TQzDocument* Doc, const plat::String& Url, TQzImage* Image, bool IsInline);
    // Withdraws the document's image loads and waits for one in progress,
    // when the loader exists.
    void UnsubscribeLoads(TQzDocument* Doc);
    // The loader, once made.
    TQzImageLoader* ImageLoader() const;
    // The loader exists and is stopping (the process ends).
    bool ImageLoaderTerminating() const;
    // Stops and frees the loader (unit finalisation); later loads make a
    // new one. Inside a library module the thread is only told to stop.
    void StopImageLoader();
    // The global sheet; the lines added since the last call are parsed
    // into it. The sheet may change when lines are added: documents on other
    // threads copy it with AssignStyleSheetTo.
    TCSSStyleSheet& StyleSheet();
    // Copies the global sheet (its new lines parsed first) into Dest, under
    // the object's lock.
    void AssignStyleSheetTo(TCSSStyleSheet& Dest);
    // The URL up to its first "/" (lower-cased) names a registered source.
    bool IsVirtualImage(const plat::String& Url) const;
    bool GetImage(TQzDocument* Sender, const plat::String& URL, TQzBytes& ImageData);
    // The object owns the source from now on.
    void RegisterVirtualImageSource(const plat::String& SourceName, std::unique_ptr<TQzVirtualImageSource> Source);

private:
    // The local file a URL names, when the sender's file policy lets it be
    // read; empty otherwise.
    plat::String LocalPathOf(TQzDocument* Sender, const plat::String& Url) const;
    mutable std::recursive_mutex FLock;
    std::vector<plat::String> FStyles;
    TFastStringList FSources;
    std::unique_ptr<TCSSStyleSheet> FStyleSheet;
    int FLastParsedLine = -1;
    TGlobalGetUrlEvent FOnGetUrl;
    CQzScriptAdapter FScriptAdapterClass;
    std::unique_ptr<TQzImageLoader> FImageLoader;
};

// The settings object, made on first use. EAssertionFailed naming the unit
// when the document unit is not running.
TQzGlobal& QzGlobal();
// The object when it exists; nil otherwise (it is not made for this).
TQzGlobal* QzGlobalIfExists();

// The folder of the running program.
plat::String ProgramFolder();

} // namespace qz
