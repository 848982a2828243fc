#pragma once
// The document: the root element of a rendered page and the object a host
// creates, fills once with Parse and then lays out, paints and feeds input.
// It is itself an element (its Document field points to itself) and owns
// its tree, its style sheet, its drawing surface and (threaded) its font
// collection, its selection, the mouse-event object, its locks, the match
// buffers of the cascade, its animation list and element-event queue.
//
// Threads: a document is used by one thread at a time, normally the GUI
// thread. The animation thread steps its animation list under the
// AnimationLock and queues element events under the EventLock, in that
// order; the flags it sets (Changed, NeedRecalc, NeedRepaint and elements'
// efStyleCalculated) are atomic.
//
// Seams for the parts that come later: the host reached through
// TQzDocumentHost (Control), the script engine through TQzScriptAdapter,
// the animation thread through IQzAnimationThread, the image loader through
// the global object; layout, painting, paging, images and the selection
// fill in the state kept here.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "htmlcss/property/cssenums.h"
#include "htmlcss/sheet/cssstylesheet.h"
#include "htmlcss/sheet/cssweightlist.h"
#include "htmldraw/document/documenthost.h"
#include "htmldraw/document/elementregister.h"
#include "htmldraw/document/filepolicy.h"
#include "htmldraw/document/formvalues.h"
#include "htmldraw/element/element.h"
#include "htmldraw/events/dragsizing.h"
#include "htmldraw/events/elementevents.h"
#include "htmlpars/parse/htmlencoding.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/uitypes.h"
#include "platform/core/lists.h"
#include "platform/core/streams.h"
#include "qzcanvas/canvas/canvas.h"
#include "qzcanvas/canvas/canvasscene.h"
#include "qzdictionary/stringlist.h"
#include "qzutils/editcounter.h"

namespace qz {

class TAbstractAnimation;
class TCSSCustomFont;
class THtmlParser;
class TDocSelection;
class TTextElement;
class TFlow;
namespace layout {
struct TBoundAnswers;
}
class TQzBitmap;
class TQzFontCollection;
class TQzImage;
class TQzImages;
class TQzMetaTextRec;
class TQzMouseEvent;
class TQzScriptAdapter;
class IQzNodeList;

enum TQzQuirksMode : uint8_t { qmAuto, qmQuirks, qmDocType };
enum TTouchMarkerTracking : uint8_t { tmNone, tmLeft, tmRight };
// Designer marks for adding table rows and columns under the mouse.
enum TQzDocumentOption : uint8_t { qoAddColMarks, qoAddRowMarks };
using TQzDocumentOptions = plat::TEnumSet<TQzDocumentOption, uint8_t>;

// A fixed box, or the box of an element with a filter, of the last
// positioning pass.
struct TQzFixedBox {
    bool Fixed = false;
    plat::TRectF R {};
};

class TQzDocument;

// The document's animation lock held from the GUI thread (nothing while the
// document has no lock yet). While any such guard lives, registering with
// the animation thread waits: the thread takes its document list first and
// a document's animation lock second, so the GUI thread must not ask for
// the list while it holds the lock. The last guard to go registers the
// document when an animation was added meanwhile.
class TQzAnimationGuard {
public:
    TQzAnimationGuard() = default;
    explicit TQzAnimationGuard(const TQzDocument* ADoc);
    TQzAnimationGuard(TQzAnimationGuard&& Other) noexcept;
    TQzAnimationGuard& operator=(TQzAnimationGuard&&) = delete;
    ~TQzAnimationGuard();

private:
    TQzDocument* FDoc = nullptr;
    std::unique_lock<std::recursive_mutex> FLock;
};

using TNotifyEvent = std::function<void(plat::TObject* Sender)>;
using TGetUrlEvent = std::function<plat::String(TQzDocument* Sender, const plat::String& Url, TElement* Element)>;
using TGetImageEvent = std::function<TQzBytes(TQzDocument* Sender, const plat::String& Url, TElement* Element)>;
using TGetImageObject = std::function<TQzImage*(TQzDocument* Sender, const plat::String& Url, TElement* Element)>;
using TQzGetParamEvent = std::function<plat::String(const TElement* Element, const plat::String& Param)>;
using TElementNotifyEvent = std::function<void(TElement* Sender)>;
using TQzDragEndEvent = std::function<void(TElement* Element, plat::TPoint Point)>;
using TQzTableColumnMoveEvent = std::function<void(TElement* Table, int OldIndex, int NewIndex)>;
using TSpellCheckEvent = std::function<bool(TElement* Element, const plat::String& Word)>;
using TQzCreateControlEvent = std::function<void(TQzDocument* Sender, TElement* Element, plat::TObject*& Control)>;
using TAfterControlCreated = std::function<void(TElement* AElement, plat::TObject* AControl)>;
using TAniNotifyEvent = std::function<void(TQzDocument* Sender, plat::TObject* AAnimation)>;
using TNewPageEvent = std::function<bool(TQzDocument* Sender, int Page)>;
using TAfterImageLoadedEvent = std::function<void(TQzImage* Sender)>;
using TQzSceneNotifyEvent = std::function<void(TQzDocument* Sender, TQzCanvasScene& Scene)>;

class TQzDocument : public TElement {
public:
    // ACanvasClass nil: the default canvas class; still nil: Exception "No
    // canvas class provided to HTML document". AThreaded: the document gets
    // a font collection of its own.
    explicit TQzDocument(TQzCanvasClass ACanvasClass = nullptr, bool AThreaded = false);
    // Withdraws from the animation thread and the image loader first, frees
    // the tree (its elements see Destroying and tell the document nothing),
    // then the rest.
    ~TQzDocument() override;

    TQzNodeClass ClassType() const override;

    // ---- Parsing (document/documentparse.cpp) ----

    // Parses the page once; EHtmlParserException "TQzDOcument.Parse should
    // be called only once" when the document has children.
    virtual void Parse(const plat::String& HTML, THtmlEncoding AEncoding = THtmlEncoding::heUTF16, int ACodePage = 0);
    // html/head/body normalisation and the title.
    void NormalizeHead();
    virtual TElement* CreateElement(plat::StringView ATag);
    virtual TElement* CreateTextNode(const plat::String& AContent);
    TElement* AddStyleElement(const plat::String& StyleContent);
    TElement* AddScriptElement(const plat::String& ScriptContent);
    // The text of a resource: OnGetUrl, else the global object's.
    plat::String GetURL(const plat::String& Url, TElement* Element);
    // The text of a style sheet (Sheet) or script the page links: a local
    // file is decoded by its own marks, else in FallbackCodePage (see
    // LinkedFileCodePage); what OnGetUrl answers stands as it is.
    plat::String GetLinkedText(const plat::String& Url, TElement* Element, bool Sheet, int FallbackCodePage);
    // The code page linked files fall back to, by Charset (a linking
    // element's charset attribute) and the page's encoding.
    int LinkedFallbackCodePage(plat::StringView Charset = {}) const;
    // The name under which the @font-face font of Family was registered;
    // Family itself when there is none. Layout asks for every text, so the
    // answer is not a copy: it lasts while Family and the page's fonts do.
    const plat::String& CustomFontName(const plat::String& Family);
    void LoadCustomFonts();

    // ---- Writing, saving and loading (document/documentsave.cpp) ----
    //
    // The page is written with the charset of Encoding in a content-type
    // meta element; each saver sets Encoding (and Codepage) to what it
    // writes for its duration and restores them, also on failure. Files are
    // written whole to a temporary file beside the target and renamed over
    // it, so a failed save leaves an earlier file as it was.

    // The whole page as HTML (restyled first when a change is pending).
    plat::String OuterHTML() override;
    // The page as HTML indented by Spaces per level.
    plat::String FormattedHTML(int Spaces);
    // The document becomes its own body until NormalizeHead finds one.
    void SetInnerHTML(const plat::String& s) override;
    void SetOuterHTML(const plat::String& s) override;
    // heDefault and heUTF8: SaveToFileUTF8; heUTF16: SavetoFileUnicode;
    // heANSI: SaveToFileANSI in the system's code page.
    void SavetoFile(const plat::String& FileName, THtmlEncoding AEncoding);
    // EF BB BF and UTF-8.
    void SaveToFileUTF8(const plat::String& FileName);
    // FF FE and UTF-16LE.
    void SavetoFileUnicode(const plat::String& FileName);
    // In ACodePage (0: the system's), no mark; a character the code page
    // lacks as a decimal character reference.
    void SaveToFileANSI(const plat::String& FileName, int ACodePage);
    // ASCII, every other character as a decimal character reference (one
    // per code point); the text ends at its first U+0000.
    void SaveToFileANSIEncoded(const plat::String& FileName);
    // The same bytes, without the html wrapping the files get.
    void SaveToStreamANSIEncoded(plat::TStream& AStream);
    void SavetoStream(plat::TStream& AStream, THtmlEncoding AEncoding);
    // A copy that keeps working without the resources the page names: its
    // linked style sheets and (through OnGetImage) its images go into the
    // folder FileName + ".files" and the page's references are rewritten
    // to them. Only files the document's GetURL reads (and so its file
    // policy allows) are copied; each file lands inside that folder,
    // whatever its link says. A resource that fails is left out.
    void SavetoLocalFile(const plat::String& FileName, THtmlEncoding AEncoding);
    // Decodes by byte-order mark (else the system's code page; a meta
    // charset then re-reads the text), sets CurrentFile and parses.
    void LoadfromFile(const plat::String& FileName);
    // From the stream's position to its end: a byte-order mark decides,
    // else AEncoding (heUTF16: UTF-16LE, heANSI: the system's code page,
    // otherwise UTF-8).
    void LoadfromStream(plat::TStream& AStream, THtmlEncoding AEncoding = THtmlEncoding::heDefault, int ACodePage = 0);
    // A new surface of the class; fonts and images are renewed unless one
    // class records for the other. EHtmlParserException "Cannot change
    // canvas class while loading images" while background loads are
    // pending; Exception "No canvas class provided to HTML document" for
    // nil. Either leaves the document as it was.
    void SetCanvasClass(TQzCanvasClass Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }

    // ---- Styles (document/documentstyle.cpp) ----

    bool CalcStyle(TCSSStyleSheet& AStyles) override;
    // Adds CSS text to Styles, shared through the cache of style texts.
    void ParseStyles(const plat::String& StyleText) override;
    // Adds a browser's default style sheet (the rendering rules the HTML
    // standard suggests, as the tools that show web pages load them): its
    // rules rank below every rule of the page and the page's
    // presentational attributes, and above the library's built-in sheet,
    // whose rules it overrides where both say something. Called before
    // Parse.
    void ParseDefaultStyles(const plat::String& StyleText);
    // Set by ParseDefaultStyles: the page is read as a browser reads it,
    // where text in the monospace family named alone inherits 13/16 of
    // its parent's size (13 px in 16 px text) and, in quirks mode, a line
    // with no text of its block leaves the block's strut out. A document
    // written for the library keeps the library's lines.
    bool BrowserPage = false;
    void ResetStyle() override;
    // Renumbers stale indexes, then restyles the whole document.
    void RecalcStyles();
    // After TestMediaSets changed some sets: restyles the subtrees of the
    // elements that a rule of those sets matches (whether it now applies or
    // no longer does), and the elements Changed marks. False, having done
    // nothing, where only RecalcStyles is right.
    bool RestyleForMediaChange();
    // After the states of Elements changed (States: some of :hover,
    // :active and :focus, and nothing else marked for a restyle, see
    // TStyleMarkWatch): restyles those elements, the parents and next
    // siblings their change marked, and what the sheets' rules reach from
    // them (TCSSStyleSheet::StateReach); the rest of the tree keeps its
    // styles. StylesChanged says whether a style changed, as CalcStyle's
    // result. False, having done nothing, where only a whole pass is right.
    bool RestyleForStateChange(const std::vector<TElement*>& Elements, TCSSPseudo States, bool& StylesChanged);
    // While one lives, the elements TElement::StyleChanged marks and the
    // times the document was marked changed are counted: a caller that
    // knows why it expected each mark may restyle them alone.
    struct TStyleMarkWatch {
        std::vector<TElement*> Marked;
        size_t ChangedMarks = 0;
    };
    TStyleMarkWatch* StyleMarkWatch = nullptr;
    // A subtree was styled again outside a pass, the tree edited since
    // EditsBefore by that restyle alone (the texts of generated content):
    // the tree stays as the last pass left it when it was so before.
    void NoteStyledAlone(uint64_t EditsBefore);

    // ---- Styles left for later (document/stylewaiting.cpp) ----
    // A bounded view styles only what its layout reaches: Parse with
    // LayoutBound set leaves the subtrees of plain blocks unstyled where
    // nothing in them could paint above them, take a box out of the flow
    // or depend on what is styled after them (a scan of the sheets' rules
    // and the tree finds those). The box pass styles a subtree when it
    // makes its boxes; every other use styles the rest first.
    // True while some subtree's styles wait.
    bool StylesWait() const { return FStylesWait; }
    // The style pass is leaving E's descendants for later (asked by E's
    // own CalcStyle once E is styled).
    bool DefersChildStyles(TElement& E) { return FDeferringStyles && DeferChildStyles(E); }
    // E's descendants wait for their styles.
    bool ChildStylesWait(TElement& E) const;
    // Styles E's descendants when they wait (what they hold that may wait
    // again does), keeping the marks the layout running has cleared.
    void StyleWaitingChildren(TElement& E);
    // Styles everything that waits: the tree is then styled as one whole
    // style pass styles it.
    void StyleWhatWaits();
    // Presentational attributes of every element become its style
    // attribute.
    void ConvertAttributesToStyle();

    // ---- Indexes ----

    // The next whole number; increments the counter.
    int GenIndex() { return IndexCounter++; }
    // Renumbers the whole tree from 0 and clears IndexesStale.
    void RecalcIndexes();
    // Renumbers when the indexes are stale: call before comparing indexes.
    void CheckIndexes();
    // Numbers Block's descendants anew in the room between Block and the
    // element after its subtree, the rest of the tree kept; False, with
    // nothing changed, where the room does not hold them.
    bool RenumberSubtree(TElement& Block);
    // Negative when A comes before B in document order (indexes checked).
    int CompareDocumentOrder(const TElement* A, const TElement* B);
    // The element at an absolute character position (the sum of the
    // positions of every element before it); nil for -1. SelectRight: at
    // the end of an element, the next line element.
    TElement* GetElementbyAbsolutePosition(int32_t Value, bool SelectRight);
    // The block holding an absolute position; CharPos becomes the
    // character index in its element.
    TQzLineBlock* GetLineBlockbyAbsoluteCharPosition(int32_t& CharPos);

    // ---- Queries (document/documentqueries.cpp) ----
    // Lookups walk the nodes after the document in document order; an
    // element without the attribute has the empty value.

    // The first element whose id is AId (case-sensitive); nil when none.
    TElement* GetElementbyId(plat::StringView AId) const;
    // Every element whose id is AId, added to List in document order.
    void GetElementsbyID(plat::StringView AId, IQzNodeList& List) const;
    void GetElementsbyAttr(plat::StringView AttrName, plat::StringView AttrValue, IQzNodeList& List) const;
    // The AIndex-th tagged node after the document (the inverse of
    // AbsoluteTagIndex, which survives a rebuild of the tree); the document
    // for AIndex <= 0, nil past the last one.
    TElement* ElementbyAbsoluteTagIndex(int AIndex) const;
    // The head element; made (as the first child of the html element, or
    // of the document) when there is none.
    TElement* Head();
    // Every style element of the document.
    plat::IPtr<IQzNodeList> StyleSheets();
    // Renumbering, restyling, layout (twice when the first asks again) and
    // a repaint.
    void Refresh();
    // Stores the text to highlight lower-cased; the cached picture is
    // stale.
    void SetHighlightText(const plat::String& Value);
    // The h1-h5 headings as HTML: each heading's tag with its text in a
    // content attribute and as its content; empty without headings.
    plat::String CreateTableofContents();
    // An HTML reference table of the registered CSS properties, sorted by
    // name. The links of the names start with SupportedCSSReference.
    static plat::String SupportedCSSProperties();
    static plat::String SupportedCSSReference;

    // ---- Words (document/documentwords.cpp) ----

    // The first word of the whole document (letters or not).
    bool GetFirstWord(TQzWord& W) override;
    // The word after W in document order (the first one when W has no
    // start): text runs of visible elements, with LettersOnly only those
    // starting with a letter; False at the end.
    bool GetNextWord(TQzWord& W, bool LettersOnly);
    // Replaces W's text and moves W to the word now at its place; False
    // when no word starts there any more.
    bool ReplaceWord(TQzWord& W, const plat::String& NewText);

    // ---- Search (document/documentsearch.cpp) ----

    // The text element holding the next occurrence of Text from
    // StartElement on (TextPos in it, 1-based; upwards: before TextPos),
    // TextPos set to the occurrence's 1-based position; nil when none
    // (TextPos 0; a nil StartElement leaves it).
    TElement* FindText(const plat::String& Text, int32_t& TextPos, TElement* StartElement, bool Down,
        bool CaseSensitive);
    // An HTML page listing every occurrence of the words of s with a
    // snippet and the position the host turns a click back into;
    // "<h3>-</h3>" without hits. AllWords is not used: each word is looked
    // for on its own.
    plat::String CreateSearchResult(const plat::String& s, bool AllWords);

    // ---- Form values (document/formvalues.cpp) ----

    // The document's list (made on first use, the same object each time),
    // refilled with name=value lines of the named form fields in document
    // order (a later field of a name gives the value).
    TFormValuesList& FormValues();
    // Refreshes the list, then sets each name=value line of Value in it:
    // a name of a field writes the value into every field of that name, any
    // other is only added.
    void SetFormValues(const plat::TStringList& Value);
    // False when a form field is in the invalid state.
    bool FormValid();

    // ---- Element references ----

    // The document forgets E: selection, sizing, dragging, the active
    // table, hover and pressed (climbing to an ancestor not being
    // destroyed), queued events and animations; OnElementDeleted.
    void RemoveElementReferences(TElement* E);

    // ---- Animations (document/documentanimations.cpp) ----

    void AddAnimation(std::unique_ptr<TAbstractAnimation> Item);
    void SubscribetoAnimation();
    void RemoveAnimation(TAbstractAnimation* Item);
    // Every animation of E except AExcept; a transition loses its running
    // mark.
    void DeleteElementAnimations(TElement* E, TAbstractAnimation* AExcept);
    // The key-frame animation objects of E.
    void DeleteElementAnimationOf(TElement* E);
    void DeleteAllAnimations();
    // Under the AnimationLock: Item is in the list.
    bool HasAnimation(const TAbstractAnimation* Item) const;
    int AnimationCount() const;
    // The AnimationLock held from the GUI thread.
    TQzAnimationGuard LockAnimations() const;
    // One tick of the animation list and the animated images of the image
    // cache (the animation thread calls it).
    virtual void Animate(int Step);
    void AnimationFinished(TAbstractAnimation* A);
    // Under the AnimationLock: with no animation and no animated image left,
    // the document is no longer subscribed (the thread drops it); True then.
    // A GUI thread adding an animation meanwhile registers it again.
    bool UnsubscribeIfIdle();

    // ---- Events (events/elementevents.cpp) ----

    // With the mouse event's current target.
    void QueueElementEvent(TElement* E, const plat::String& Event, plat::TShiftState Shift);
    void QueueElementEvent(TElement* E, const plat::String& Event, plat::TShiftState Shift, TElement* Target);
    void ClearElementsEvents();
    void DispatchElementEvents();
    void DoOnClick(TElement* Sender, plat::TShiftState Shift);
    void DoElementEnter(TElement* Sender);
    void DoElementExit(TElement* Sender);
    // A copy of the queue, for tests and hosts that show it.
    TQzElementEvents PendingElementEvents() const;
    // Created on demand from the global adapter class; nil without one.
    TQzScriptAdapter* ScriptAdapter();
    // Frees an adapter the document made; takes the given one unowned.
    void SetScriptAdapter(TQzScriptAdapter* Value);
    // The policy of this document, or of the document that holds it.
    const TQzScriptPolicy& EffectiveScriptPolicy() const;

    // ---- Images (images/) ----

    // The image of a URL from the image cache, resolved on first request:
    // data URIs, virtual sources, the background loader, the host's events,
    // local files inside the base folder and the URL resolver. Never nil: a
    // URL that gives nothing leaves an empty image, so it is not asked for
    // again. The cache owns the images.
    TQzImage* GetImage(const plat::String& Url, TElement* Element, bool SetURLOnly = false);
    // The file's bytes; a ".bmp" file comes back as a 24-bit BMP. Empty for
    // an empty name or on any error.
    static TQzBytes ImageFiletoBytes(const plat::String& FileName);
    // The file's bytes, one character each.
    static plat::String ImageFiletoString(const plat::String& FileName);
    // One entry of a platform image list, through the canvas class.
    TQzBytes ImageListItemtoBytes(plat::TObject* ImageList, int Index);
    // The document's loads in flight are withdrawn, then the cache's images
    // are freed (what elements hold of them reads as gone).
    void ClearSharedImages();
    // The images are looked up again at the next paint.
    void ResetImageCache();
    // Every img element showing a loaded image gets it as a data URI in its
    // "src"; one embedded already is left as it is.
    void EmbedAllImages();
    // False while an image of the cache waits for the background loader.
    bool AllImagesLoaded() const;
    // Renders SVG or XML markup (Text, else Bytes as UTF-8) into Image as a
    // display list, on a private document of the recording canvas with no
    // scripts and a font collection of its own, so it may run on the image
    // loader's thread.
    void RenderMarkupImage(TQzImage* Image, const TQzBytes& Bytes, const plat::String& Text);

    // ---- Layout and paint driver (document/driver.cpp) ----

    // Lays the document out for a viewport in device pixels. Not re-entrant:
    // a call made while one runs returns at once.
    void CalcSize(const plat::TRect& AViewPort);
    void CalcSize(int AWidth, int AHeight) { CalcSize(plat::TRect { 0, 0, AWidth, AHeight }); }
    // The bottom of the only view a picture is made of, in CSS pixels from
    // the document's top (0: none). While set, an unpaged CalcSize may
    // leave out lines wholly below it where nothing left out can paint
    // into the view; the boxes around them then end early, and
    // DocumentHeight is not the page's. A CalcSize without it lays the
    // document out whole again. Set before Parse, it lets the style pass
    // leave for the layout what it may never reach (StylesWait): a caller
    // that reads the styles of elements outside the view calls
    // StyleWhatWaits first.
    float LayoutBound = 0;
    // The last layout left something out below LayoutBound.
    bool LayoutBounded() const { return FLayoutBounded; }
    // For the line walk: the bound of the layout running (0: none), and
    // its note that a flow stopped there.
    float ActiveLayoutBound() const { return FActiveBound; }
    void NoteLayoutBounded() { FLayoutBounded = true; }
    // What the bounded layout running found out about the tree (null
    // outside one).
    std::unique_ptr<layout::TBoundAnswers> BoundAnswers;
    // CalcSize with the scene's viewport; the cached picture is stale.
    void Recalc();
    // The last layout was made from what the document holds now, for the
    // scene's viewport, and nothing is marked since: a Recalc that follows
    // at once (no table model or other unmarked state edited) would lay
    // out the same again.
    bool LayoutStands() const;
    // The CalcSize calls that laid out again only the blocks of edited
    // text and moved what follows them, instead of the whole tree (what
    // tests read to tell the two apart).
    uint64_t PartialLayouts = 0;
    // The partial layouts tried, and the last that landed: what a flow's
    // line log was noted in tells whether it still holds.
    uint64_t PartialAttempts = 0, PartialLanded = 0;
    // The boxes laid out (block-level and atomic: each CalcLayout that got
    // past inline content), over all layouts.
    uint64_t BoxLayouts = 0;
    // Whole layouts that keep the subtrees of boxes whose width stayed
    // (TElement::MayKeepLayout) as the last layout left them: one that
    // follows another with nothing changed but the view's size (KeepPass
    // counts whole layouts; KeepingLayout holds while such a one runs).
    // The elements its media restyle styled again take no part, nor do
    // their ancestors and descendants. KeptSubtrees counts the boxes whose
    // lines were taken (what tests read).
    uint64_t KeepPass = 0;
    bool KeepingLayout = false;
    std::vector<TElement*> MediaRestyled;
    // While a media restyle whose marks are all there is to style runs: an
    // element that keeps its style and has no marked element within leaves
    // its descendants' styles as they are, unvisited.
    bool KeepsUnmarkedBelow(const TElement& E) const { return FMarkedOnly && !FMarkedWithin.count(&E); }
    // A style pass of marked elements alone, the rest keeping their styles.
    bool StylingMarkedOnly() const { return FMarkedOnly; }
    // Some element applied counter steps since the last whole style pass
    // (set by the pass): a restyle must walk everything to count again.
    bool CounterStepsSeen = false;
    // The style pass files each child it styles where the media restyle
    // looks for its candidates (while a whole pass builds the index).
    void NoteStyledChild(TElement& E)
    {
        if (FMediaIndex.Building && !StylingGenerated)
            IndexForMedia(E);
    }
    // While the children of a ::before or ::after are styled.
    bool StylingGenerated = false;
    // The pass edited what the index files by (a class it gave): until
    // the next whole pass the restyle tries every element.
    void SpoilMediaIndex() { FMediaIndex.Building = FMediaIndex.Complete = false; }
    // The elements whose style the running transitions and animations
    // changed since the last whole layout (under the animation lock): where
    // nothing else changed, they take no part in keeping, as the media
    // restyle's elements.
    std::vector<TElement*> AnimatedRestyled;
    uint64_t KeptSubtrees = 0;
    // Boxes whose subtree's box pass was taken from the last layout, lines
    // kept or broken again; and the blocks line breaking has cut in two
    // (a cut stays in the chain, which only a box pass makes whole again).
    uint64_t KeptBoxPasses = 0;
    uint64_t BlockCuts = 0;
    // Whole layouts that take back the box pass of flows of inline content
    // where nothing in them changed (TElement::InlineBoxesStand): one that
    // follows another with no edit of the tree, its inputs but the view's
    // size and fonts alike. Unlike KeptSubtrees this holds across
    // restyles, which are told apart by the elements styled since the last
    // whole layout (NoteRestyled). KeptInlineFlows counts the flows taken
    // (what tests read); KeptFlowsWithBlocks those of them that also hold
    // block children, whose box passes were made again.
    bool KeepingInline = false;
    uint64_t KeptInlineFlows = 0;
    uint64_t KeptFlowsWithBlocks = 0;
    // Kept flows whose lines were taken back as well (TFlow::TFittedLines).
    uint64_t KeptFittedLines = 0;
    // E was styled again: its flow and those around it make their box pass
    // again at the next whole layout.
    void NoteRestyled(TElement* E);
    // While KeepingInline holds: E, or an element inside it, was styled
    // again since the last whole layout, or a running transition or
    // animation stepped E, one of its ancestors or one inside it.
    bool RestyledWithin(const TElement* E) const;
    // How far right the boxes of the last layout reach (their part of the
    // content width, before the width of the document's own lines is taken
    // in): what a partial layout, which moves no box sideways, keeps.
    float BoxExtentsWidth = 0;
    // A text of this document took new content: the next CalcSize may lay
    // out only its block when nothing else changed.
    void NoteTextEdit(TElement* Text);
    // An edit of Block's content alone (the element, its tag and its
    // attributes kept) between these two: the finish styles the block's
    // subtree and lays out only it again where it stands, moving what
    // follows, when the last layout was that of the tree as it stood at
    // the beginning; elsewhere (or where the block's new content reaches
    // outside it) the whole tree is laid out, as Recalc does. The beginning
    // says whether the block's subtree may be all there is to lay out.
    // First (a child of Block) says that the edits lie in a run of Block's
    // children from First on, First kept: a block added after it or taken
    // away, First's own content changed. Only that run is laid out again,
    // and what follows it moves (a page's body, whose whole layout is the
    // page's); where that cannot give a whole layout's boxes, the block is
    // laid out whole. Last (a later child of Block) says the run reaches at
    // least to it: the children from First to Last may all be changed or
    // taken away, and those kept are styled again whole.
    bool BeginSubtreeEdit(TElement* Block, TElement* First = nullptr, TElement* Last = nullptr);
    void FinishSubtreeEdit(TElement* Block);
    // What the page's sheets (the default one and the page's) reach among
    // a parent's kept children from an edit of a run of them
    // (TCSSStyleSheet::PlaceReach).
    TCSSStyleSheet::TPlaceReach PlaceReach() const;
    // After an edit of a run of Parent's children (First, when given, and
    // the children not styled since: new ones, or those the edit marked;
    // some child before the edit and some after it):
    // marks the kept children whose styles the run may change, by
    // PlaceReach (Reached, when given, gets them). False, with nothing
    // marked, where every child may answer anew.
    bool MarkPlaceReach(TElement& Parent, TElement* First, std::vector<TElement*>* Reached = nullptr);
    // The edits of this document's tree (its child lists, contents and
    // attributes) so far; edits of other trees leave it. The layout is
    // stamped with it.
    uint64_t TreeEdits() const { return FTreeEdits.Value(); }
    TEditCounter* OwnTreeEdits() const override;
    // The last layout is that of the tree, its styles and its inputs as
    // they stand: a CalcSize now would find nothing to do.
    bool LaidOutAsItStands() const;
    // The layout passes again on the boxes there are (pointer interaction):
    // no box pass, no lock, no events, the document size kept.
    void RecalcLayout();
    void ResetCache();
    // The host repaints the whole view rather than scrolling pixels.
    bool NeedFullRepaint() const { return HasFixedAttachment || ForceFullRepaint; }
    using TElement::Draw;
    // Paints onto a destination canvas (a back end's drawing surface). A
    // call made while painting only sets NeedRepaint.
    void Draw(plat::TObject* Canvas, const plat::TRect& AViewPort, const plat::TRect& AClipRect, float ADocOffsetX,
        float ADocOffsetY, uintptr_t AWindowHandle);
    // The whole document into DrawRect.
    void Draw(plat::TObject* Canvas, const plat::TRect& DrawRect);
    // Paints the scene Scene describes.
    void PaintScene();
    // Paints the document on ASurface inside a scene the caller began.
    void RawPaint(TQzCanvas* ASurface, const TQzCanvasScene& AScene);
    // The selected plain text: paragraphs end with CR LF, cells are
    // separated by spaces, no-break spaces become spaces.
    plat::String GetSelectedText();
    plat::String SelectedText() { return GetSelectedText(); }
    // The selected part of the body as HTML; empty without a selection.
    plat::String GetSelectedHTML();
    // Both of the above for one copy: the texts' selected ranges are made
    // once for the two walks.
    void GetSelectedHTMLAndText(plat::String& Html, plat::String& Text);
    // A piece of the blended selection, kept in SelectionRects sorted by top.
    void AddSelectionRect(const plat::TRectF& R);
    // Also the surface's.
    void SetDPI(int Value)
    {
        FDPI = Value;
        if (Surface)
            Surface->SetDPI(Value);
    }
    // Joins the pieces that lie on one line (overlapping by more than half
    // the taller one's height, the later one not further left).
    static void MergeSelectionRects(std::vector<plat::TRectF>& Rects);
    // One outlined fill of the collected pieces in the highlight colour.
    void PaintSelectionRegion();
    // The touch markers at the two ends of the selection (with touch on).
    void PaintSelectionMarkers();
    // The size of the box being resized, beside it (or the host's
    // OnShowResizeHint in its place).
    void PaintResizeHint();
    // Its text: "50%" for a cell sized in percent, else "120 px".
    plat::String ResizeHintText(TElement& E);
    // The view's scroll position: the negated document offsets. Writing one
    // repaints.
    int ScrollLeft() override { return -DocOffsetX(); }
    int ScrollTop() override { return -DocOffsetY(); }
    void SetScrollLeft(int Value) override;
    void SetScrollTop(int Value) override;
    float RealTop() override { return 0; }

    // Repaints through the host (here the OnRepaint event), else paints the
    // scene directly; then clears NeedRepaint. While painting it only sets
    // NeedRepaint, and while the image loader stops (the process ends) it
    // does nothing.
    virtual void Repaint();
    // Adds a running element of the current page (paging).
    void AddRunningElement(TElement* E);
    // Called by a style pass as it styles the running element E, its own
    // counter steps applied: keeps the values of the counters E's steps
    // reach outside E as they stand before those steps, for each page's
    // restyle of E (PaintRunningElements) to start from.
    void KeepRunningCounters(const TElement& E);
    // The bottom of the page's content area in document coordinates: what
    // the line layout breaks pages against and backgrounds and borders stop
    // at. Not paged: the bottom of the inner rectangle.
    float PageBottom();
    // A footnote of the current page (once): the page's bottom margin
    // makes room for it.
    void AddFootNote(TElement* E);

    // ---- Paging ----

    // Prepares paging (print media, the page size from the arguments, the
    // @page rules and the first section, A4 when none gives one) and lays
    // the document out for the first page. ATopOffset is not used.
    void BeginPaging(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int ATopOffset = 0);
    // Lays out and paints the next page into the surface's page; True when
    // another page must follow. Each page lays out only what it prints: the
    // flows resume where the previous page's paint left them.
    bool NextPage(int TopOffset = 0);
    void EndPaging();
    // Page size, orientation and FitInOnePage from the @page rules, or from
    // CustomPageSize when given; CustomOrientation other than coDefault
    // wins. DefaultMarginMM does not influence the result.
    void GetPageBounds(TCSSOrientation CustomOrientation, const plat::String& CustomPageSize, float DefaultMarginMM);
    // The page's margins: 15 px, replaced by the @page margins that are
    // set, then by the current section's "margins" attribute (top, right,
    // bottom, left).
    void CalcPageMargins();
    // A section's page size text: a PageSizes name or one or two lengths,
    // then the orientation word.
    void ParsePageSize(const plat::String& Text);
    // The stored orientation; the first read computes the @page style once.
    TCSSOrientation Orientation();
    void SetOrientation(TCSSOrientation Value) { FOrientation = Value; }
    // The bottom of the body's last line on the page, plus the top margin
    // (the top margin alone when the body has no lines).
    float LastPageHeight();
    // The first running element whose "id" is Id; nil when none.
    TElement* RunningElementById(const plat::String& Id);

    // ---- Printing (document/printing.cpp) ----

    // BeginPaging with the arguments, NextPage until it says no more,
    // EndPaging: every page recorded on the surface.
    void GeneratePagesForPrint(float APageWidthMM, float APageHeightMM, bool AFitInOnePage, int ATopOffset = 0);
    // Pages first when the document is not paged yet, then the surface
    // prints them.
    void Print(plat::TObject* PrintDialog);
    // The PDF of AHTML (styled by AStyles when given) through the default
    // canvas class's print class and the exporter registered as "PDF".
    // Exception when there is no default canvas class (before anything is
    // made) or no such exporter.
    static TQzBytes HTMLtoPDF(const plat::String& AHTML, const plat::String& AStyles);
    // The same into a file, written only once the document is complete.
    static void HTMLtoPDFFile(const plat::String& AHTML, const plat::String& FileName);
    // The text record of recorded page Page (from 0) under the point, or
    // nil: also when the surface records nothing or the page is not there.
    TQzMetaTextRec* GetMetaTextRecAt(int Page, float X, float Y);

    // ---- Pointer input (events/mouseinput.cpp, events/hittest.cpp) ----
    // Points of the host are viewport points (device pixels of its client
    // area): document = viewport / ScaleFactor - (FDocOffsetX, FDocOffsetY).

    // A pointer move: hover, the target's "mousemove" events, the cursor
    // (set on the host), the extension of the selection. An exception
    // raised meanwhile ends the move and goes to the debug log.
    void OnMouseMove(int X, int Y, plat::TShiftState State);
    // A press (Down) or release; the release goes to the pressed element,
    // wherever the pointer is now. The host adds the released button and
    // ssDouble to Shift.
    void OnMouseDown(int X, int Y, bool Down, plat::TShiftState Shift);
    // WheelDelta in platform units (120 a notch).
    void OnMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos);
    plat::TPointF ViewporttoDocument(plat::TPointF P);
    plat::TPointF DocumenttoViewport(plat::TPointF P);
    // The element of the line block at a viewport point, filtered by tag
    // and class; nil when none.
    TElement* GetElementAt(int X, int Y, const plat::String& ATag, const plat::String& AStyleClass);
    // The line block at a document point.
    void GetLineBlockAt(float X, float Y, const plat::String& ATag, const plat::String& AStyleClass,
        TQzLineBlock*& Res);
    // The element and caret position nearest to a document point; E nil
    // when none.
    void GetNearestElement(int x, int y, TElement*& E, int32_t& CharPos);
    // The elements at a viewport point, top-most pass first.
    plat::IPtr<IQzNodeList> ElementsFromPoint(float x, float y);
    // The platform cursor of a CSS cursor value (crDefault for auto and
    // default).
    static plat::TCursor CursorOf(TCSSCursor Value);
    // Where dragging and sizing plug into pointer input.
    TQzDragSizingHooks DragSizing = DefaultDragSizingHooks();
    // The drag move of a pointer move: the dragged element follows, and
    // the elements under the pointer get "dragenter" and "dragleave".
    void DragOver(int X, int Y, plat::TShiftState Shift);

    // ---- Properties ----

    TQzCanvasClass CanvasClass() const { return FCanvasClass; }
    bool Changed() const { return FChanged.load(std::memory_order_relaxed); }
    void SetChanged(bool Value)
    {
        if (Value && StyleMarkWatch)
            ++StyleMarkWatch->ChangedMarks;
        FChangedBesidesAnimations.store(Value, std::memory_order_relaxed);
        FChanged.store(Value, std::memory_order_relaxed);
    }
    bool NeedRecalc() const { return FNeedRecalc.load(std::memory_order_relaxed); }
    void SetNeedRecalc(bool Value)
    {
        FRecalcBesidesAnimations.store(Value, std::memory_order_relaxed);
        FNeedRecalc.store(Value, std::memory_order_relaxed);
    }
    // What Changed and NeedRecalc hold was set by animation steps alone
    // (AnimatedRestyled names their elements).
    bool OnlyAnimated() const
    {
        return !FChangedBesidesAnimations.load(std::memory_order_relaxed)
            && !FRecalcBesidesAnimations.load(std::memory_order_relaxed);
    }
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    bool Destroying() const { return FDestroying; }
    bool SharedStyles() const { return FSharedStyles; }
    void SetSharedStyles(bool Value) { FSharedStyles = Value; }
    bool EnableAnimations() const { return FEnableAnimations; }
    void SetEnableAnimations(bool Value) { FEnableAnimations = Value; }
    bool EnableResize() const { return FEnableResize; }
    void SetEnableResize(bool Value) { FEnableResize = Value; }
    bool ShowImages() const { return FShowImages; }
    void SetShowImages(bool Value) { FShowImages = Value; }
    TCSSMedia Media() const { return FMedia; }
    void SetMedia(TCSSMedia Value) { FMedia = Value; }
    int DPI() const { return FDPI; }
    int PrintDPI() const { return FPrintDPI; }
    void SetPrintDPI(int Value) { FPrintDPI = Value; }
    bool QuirksMode() const { return FQuirksMode; }
    TQzQuirksMode QuirksModeSelector() const { return FQuirksModeSelector; }
    void SetQuirksModeSelector(TQzQuirksMode Value);
    const plat::String& Title() const { return FTitle; }
    void SetTitle(plat::String Value) { FTitle = std::move(Value); }
    const plat::String& CurrentFile() const { return FCurrentFile; }
    void SetCurrentFile(plat::String Value) { FCurrentFile = std::move(Value); }
    plat::TStringList* ProcessingInstructins() const { return FProcessingInstructins.get(); }
    TQzStringList& DocumentClasses() { return *FDocumentClasses; }
    TElement* Body() const { return BodyElement; }
    int DocOffsetX() const;
    int DocOffsetY() const;
    plat::TObject* DestCanvas() const { return Scene.Canvas; }
    void SetDestCanvas(plat::TObject* Value) { Scene.Canvas = Value; }
    plat::TObject* TagObject = nullptr;
    plat::String HighlightText;
    bool HideSelection = false;
    bool EditorMode = false;
    bool TouchEnabled = false;
    bool ProportionalImageResize = true;
    uint32_t DesignerSelectionColor = 0;
    TQzDocumentOptions Options;

    // ---- Public fields (the table of the document's fields) ----

    std::unique_ptr<TQzBitmap> B;
    std::unique_ptr<TQzCanvas> Surface;
    bool EnableSelection = false;
    std::unique_ptr<TCSSStyleSheet> Styles;
    std::atomic<bool> NeedRepaint { false };
    // Registered with the animation thread; the thread clears it when it
    // drops the document.
    std::atomic<bool> SubscribedtoAnimation { false };
    plat::TPoint DragPoint {};
    plat::TCursor Cursor = plat::crDefault;
    // The host control; not owned; nil without a host.
    TQzDocumentHost* Control = nullptr;
    std::unique_ptr<TDocSelection> Selection;
    bool DesignerGrid = false;
    int DocumentWidth = 0, DocumentHeight = 0;
    // A paint (or Parse) is running: style computation returns at once.
    bool Painting = false;
    bool Calculating = false;
    TElement* DragElement = nullptr;
    TElement* SizingElement = nullptr;
    bool BackgroundImageLoading = false, LazyImageLoading = false;
    float FDocOffsetX = 0, FDocOffsetY = 0;
    // Cleared by animation steps that change no layout.
    std::atomic<bool> fCacheReady { false };
    int DragX = 0, DragY = 0;
    float Opacity = 1;
    bool DoubleBuffered = false;
    TQzDocument* ParentDocument = nullptr;
    bool AdaptiveZoom = false, DependOnViewport = false;
    // The document is shown (its Visible field; elements answer Visible()).
    // A hidden document stays registered with the animation thread but is
    // not stepped.
    std::atomic<bool> DocumentVisible { true };
    int Page = 0, HPage = 0, ForcedPage = 0;
    float PageWidthMM = 0, PageHeightMM = 0;
    std::unique_ptr<TQzMouseEvent> Event;
    TQzCanvasScene Scene {};
    int ClientWidth = 0, ClientHeight = 0, ScaledClientWidth = 0, ScaledClientHeight = 0, DeviceWidth = 0;
    int NextRealTop = 0;
    uint32_t DefaultBackgroundColor = 0x00FFFFFF;
    uint32_t DefaultTextColor = 0xFF000000;
    THAlign DefaultTextAlign = thStart;
    bool DefaultColorOnly = false;
    float DefaultFontSize = 16;
    plat::String DefaultFontName = u"Times New Roman";
    int MaxNonBreakPart = 10;
    bool SpellChecking = false;
    TElement* BodyElement = nullptr;
    // The view's overflow: the root's when it is not visible, else the
    // body's (the style pass sets it as it styles them).
    TElementOverflow ViewOverflowX = eoVisible, ViewOverflowY = eoVisible;
    bool ShowPageBreaks = false, FitInOnePage = false, RepeatPage = false;
    // Read by the animation thread: a paged document does not animate.
    std::atomic<bool> Paged { false };
    TTouchMarkerTracking TouchMarkerTracking = tmNone;
    float PageWidthPixels = 0, PageHeightPixels = 0;
    plat::TCursor DefaultCursor = plat::crDefault;
    uint32_t HighlightTextColor = 0xFFFFEF80;
    TElement* ActiveTable = nullptr;
    THtmlEncoding Encoding = THtmlEncoding::heUTF16;
    int Codepage = 0;
    // Top, right, bottom, left.
    int PageMargins[4] = { 0, 0, 0, 0 };
    int PaintCount = 0;
    // Counts layouts and style refreshes: what paint caches of the tree were
    // built for.
    uint64_t LayoutGeneration = 1;
    // The layout whose reset pass the box pass before it makes as it closes
    // each box (TElement::ResetAfterBoxes); 0 outside that box pass and the
    // reset pass after it, which takes the subtrees made so as done.
    uint32_t ResetInBoxPass = 0;
    // Counts the calls of Repaint: a box scrolled inside its own overflow,
    // a drag, anything that moves pixels without a layout asks for one, so
    // what was found from the boxes where they painted still holds while
    // this and the layout count stay.
    uint64_t RepaintRequests = 0;
    // Moved on by the image loader whenever an image arrives or fails: a
    // layout made before may have sized a box by its placeholder.
    std::atomic<uint32_t> ImagesArrived { 0 };
    // Hosted controls and the selected ranges of text follow the layout,
    // the scrolling and the selection: a paint updates them only when one
    // of those changed since the last update (or InvalidateControls was
    // called).
    void InvalidateControls() { ControlsKey.reset(); }
    // The elements whose controls follow the scrolling, as the last whole
    // update met them (the element walk fills it): a scroll updates these
    // and nothing else.
    std::vector<TElement*> ScrolledControls;
    bool HighlightCurrentBlock = false, BlendedSelection = false, HasFixedAttachment = false;
    // Not owned when it is a back end's shared collection.
    TQzFontCollection* FontCollection = nullptr;
    bool ForceFullRepaint = false;
    // A background painted with attachment "fixed" (HasFixedAttachment is
    // set too): it moves against everything drawn over it, so no scrolled
    // pixel of the view can be kept.
    bool HasFixedBackground = false;
    // Width and height a sizing handle sets for SizingElement.
    int SizingWidth = 0, SizingHeight = 0;

    // ---- Host policies ----

    // Which local files a page may name (fonts, linked style sheets, and
    // what a local copy takes along; images as their part comes).
    TQzFilePolicy FilePolicy;
    // What the page's scripts may reach (external script files, system
    // functions, external routines); nothing unless the host turns it on.
    TQzScriptPolicy ScriptPolicy;
    // The units whose tags the document met unregistered and said so in
    // the debug output (bit 0 tables, bit 1 forms): once each.
    uint8_t UnitsReported = 0;

    // ---- State the document's parts share ----

    int IndexCounter = 0;
    bool IndexesStale = false;
    std::unique_ptr<TFormValuesList> FormValuesList;
    float ContentZoom = 1;
    mutable std::recursive_mutex LayoutLock;
    bool InLayoutPass = false;
    // A restyle changed the counter steps of an element: every counter
    // shown after it may have moved, so the next style pass restyles what
    // shows generated content, current or not.
    bool CountersMoved = false;
    // Some element's style has applied a counter step: from then on an
    // element that leaves or enters the tree is looked through for steps.
    bool HoldsCounterSteps = false;
    // Elements whose children a style pass styles in another order than
    // the tree's: each child element once, in the order they are shown (a
    // sorted table's rows, which keep their places in the tree), so that
    // counters count in that order. Filled for the pass by their owners.
    std::unordered_map<const TElement*, std::vector<TElement*>> ChildStyleOrders;
    // Some element of the document has had a platform control or overflow
    // bars, or some text has been marked as selected: until then the
    // control update has nothing to place or clear and, but for a live
    // selection, need not walk the tree. Never cleared, as such an element
    // may sit anywhere, also under display:none.
    bool HoldsWindowedParts = false;
    bool HoldsMarkedTexts = false;
    // E has a platform control or overflow bars: the control update places
    // them from now on (without walking the tree for them).
    void NoteWindowedPart(TElement* E);
    // T was marked as selected: the next update clears it where the
    // selection no longer holds it.
    void NoteMarkedText(TTextElement* T);
    // The elements that noted a windowed part and the texts marked as
    // selected, while in the tree (removal takes them out): what the
    // control update looks at instead of every element.
    std::unordered_set<TElement*> FWindowedElements;
    // The texts are held as elements: an element's removal drops them from
    // here in the element's destructor, where a text no longer answers as
    // one.
    std::unordered_set<TElement*> FMarkedTexts;
    bool NeedFullRecalc = false;
    bool LoadEventFired = false;
    int CachedOffset = 0;
    bool CacheHoldsDocument = false;
    mutable std::mutex EventLock;
    TQzElementEventQueue ElementEvents;
    bool DispatchingEvents = false;
    // Made with the first animation; the animation thread steps the list.
    std::unique_ptr<std::recursive_mutex> AnimationLock;
    std::vector<std::unique_ptr<TAbstractAnimation>> Animations;
    std::unique_ptr<TFlow> RootFlow;
    std::vector<plat::TRectF> SelectionRects;
    std::vector<TQzFixedBox> FixedBoxes;
    // While paging: the elements the positioning pass stops at and the
    // fixed boxes every page paints, found by one walk of the tree instead
    // of one for each page (each walk met every child of a block that
    // held one such box). Forgotten when paging starts, when its first
    // page is prepared, when it ends and when an element goes.
    //
    // A stop's place depends on its own layout, on the boxes between it
    // and the box it is placed against (their offsets and that box's
    // size), and on nothing else of the page: a page places again only the
    // stops one of whose boxes its layout reached (Dependents, by box), and
    // those placed against the page itself (Always). The others would get
    // the place they have.
    struct TPagedBoxes {
        bool Known = false;
        std::vector<TElement*> Stops;
        std::vector<TElement*> Fixed;
        std::vector<uint32_t> Always;
        std::unordered_map<const TElement*, std::vector<uint32_t>> Dependents;
        // Per stop: the page walk that queued it last (Walk counts them).
        std::vector<uint32_t> QueuedBy;
        uint32_t Walk = 0;
        // This page's stops, in document order.
        std::vector<uint32_t> Queue;
        std::vector<TElement*> PageStops;
    } PagedBoxes;
    void FindPagedBoxes();
    // The stops this page's layout may have moved, in document order.
    const std::vector<TElement*>& PageStops();
    std::vector<TElement*> FixedElements();
    bool SerializingSelection = false;
    // The texts' selected ranges were made for the whole selection just
    // now (inside the walks above): a text read there keeps its own.
    bool TextRangesFresh = false;
    // The match buffers of the cascade: the element, ::before, ::after.
    TCSSWeightList MatchList, BeforeMatchList, AfterMatchList;
    TElement* HoverElement = nullptr;
    TElement* PressedElement = nullptr;
    plat::TPoint PressOffset {};
    TElementPosition DragSavedPosition = epStatic;
    std::vector<TElement*> DragOverElements;
    uint8_t SizingHandle = 0;
    bool SizingFreeAspect = false;
    plat::TRectF ViewRect {};
    std::unique_ptr<TQzImages> ImageCache;
    TQzElementRegister RunningElements;
    // What KeepRunningCounters kept, in the order a counter is looked for
    // from the element.
    struct TRunningCounters {
        const TElement* Element = nullptr;
        std::vector<TElementCounter> Counters;
    };
    std::vector<TRunningCounters> RunningCounters;
    TQzElementRegister FootNotes;
    TElement* CurrentSection = nullptr;
    float FootnoteHeight = 0;
    bool PageOverflow = false;
    TCSSOrientation PageOrientation = coPortrait;
    bool OrientationResolved = false;
    int ForcedBreaks = 0;
    bool PageHasContent = false;
    // The fixed boxes whose place in the flow this page's paint passed:
    // each prints on that page alone. Filled and used within one page's
    // paint.
    std::vector<TElement*> FixedDue;
    TCSSOrientation FOrientation = coDefault;
    // Runs Fn on the style of a temporary "@page" child (the @page rules
    // apply to it); the child is freed afterwards.
    void WithPageStyle(const std::function<void(TElementStyle&)>& Fn);
    // Page width or height in millimetres from a length text: pixels x
    // 25.4 x Scale / DPI, rounded when Round; False when the text is auto.
    bool LengthToMM(const plat::String& Text, float Scale, bool Round, float& MM);
    // Applies a size text (the words after the size are the orientation).
    void ApplySizeText(const plat::String& Text, float Scale, bool Round);
    // The running elements of the current page without a section: walking
    // them from the last registered to the first, the first matching
    // "footer" block is the footer and the first matching other block the
    // header.
    void ChooseRunningElements(TElement*& Header, TElement*& Footer);
    // The running elements shown on the current page: the current
    // section's header and footer (when UseSection and a section is
    // current), else the later registered of each block that matches the
    // page.
    std::vector<TElement*> PageRunningElements(bool UseSection);
    // Lays a running element or a footnote out on its own, at the page's
    // width from the top left corner; returns its height.
    float LayOutRunningElement(TElement& E);
    // The page width in document pixels, A4's when no width is set.
    void SetRunningPageWidth();
    // Raises the top margin to the page header's height and the bottom one
    // to the footer's.
    void ReserveRunningRoom(bool UseSection);
    // Paged paint, before the page's content: the footnotes at the page's
    // bottom (their height sets FootnoteHeight), then the header and
    // footer.
    void PaintFootnotes();
    void PaintRunningElements();
    // Fixed boxes are painted on every page, after its content.
    void PaintFixedElements();
    // Paging steps.
    void TakeSurfacePageSize();
    void FitOnePage();
    void PrepareFirstPage();
    void SetPageInnerSize();
    void LayOutPage();
    void MarkPageDrawn(TElement& E);
    // Each page marks the whole tree completely drawn before its layout,
    // not only what the earlier pages left: the reference the page loop is
    // checked against.
    bool PagingMarksAll = false;
    // Each page places every positioned box of the document again, not
    // only those its layout reached: the reference for the positioning
    // pass of the page loop.
    bool PagingPlacesAll = false;
    void PaintPage();
    // How many element styles the style passes computed (the elements they
    // skipped as current not counted), for hosts and measurements.
    int64_t StyledElementCount = 0;
    // How many of them took the matched rules of an earlier sibling with
    // the same markup instead of matching the sheets.
    int64_t SiblingMatchCount = 0;

    // ---- Events ----

    TNotifyEvent OnClick;
    TNotifyEvent OnRepaint;
    TNotifyEvent BeforePaint;
    TNotifyEvent OnSizeChanged;
    TGetUrlEvent OnGetUrl;
    TGetImageEvent OnGetImage;
    TGetImageObject OnGetImageObject;
    TQzGetParamEvent OnGetParam;
    TElementNotifyEvent OnURLEnter, OnURLExit, OnElementEnter, OnElementExit, OnElementResizeEnd, OnElementDeleted,
        OnShowResizeHint, BeforeElementDraw;
    TQzDragEndEvent OnElementDragEnd, OnElementDragMoved;
    TQzTableColumnMoveEvent AfterTableColumnMoved;
    TSpellCheckEvent OnSpellCheck;
    TQzCreateControlEvent OnCreateControl;
    TAfterControlCreated AfterControlCreated;
    TAniNotifyEvent OnAnimationEnd;
    TNewPageEvent OnNewPage;
    TAfterImageLoadedEvent AfterImageLoaded, OnImageLoadedFailed;
    TQzSceneNotifyEvent BeforeBeginScene, BeforeEndScene;

private:
    // Steps of pointer input (events/mouseinput.cpp): a move after its
    // target and hover bookkeeping began, the release's own steps.
    void MoveSteps(plat::TShiftState State, bool Extend, TElement* OldEnd, int32_t OldEndPos);
    void ReleaseSteps(plat::TShiftState Shift, bool Moved, bool& Ignore);
    // Parse steps.
    // Reads the first items: comments are skipped, <!...> directives kept
    // (a DOCTYPE ends quirks mode); False when the text holds nothing more.
    bool ReadDirectives(THtmlParser& HP);
    void LoadImports();
    void MoveIntoNewBody();
    // Text in the head that is not blank opens the body, as a browser's
    // parser has it: that text and what follows it in the head go to the
    // start of the body.
    void MoveHeadTextIntoBody();
    // A new element with the text, stored only, appended to the head.
    TElement* AddHeadElement(plat::StringView ATag, THTMLTokenType AType, const plat::String& AContent);
    bool LoadCustomFont(TCSSCustomFont& Font);
    // Image resolution steps.
    TQzImage* DataImage(const plat::String& Url);
    TQzImage* CacheImage(const plat::String& Key, std::unique_ptr<TQzImage> Image);
    TQzImage* CacheImage(const plat::String& Key, TQzImage* Image);
    // Bytes from the host or a file: markup rendered when the URL names an
    // SVG file, anything else decoded; LoadState 2.
    std::unique_ptr<TQzImage> ImageFromBytes(const plat::String& Url, const TQzBytes& Bytes);
    TQzImage* LocalFileImage(const plat::String& Url);
    // GetImage's steps after the data addresses and the cache; raises what
    // decoding raises.
    TQzImage* ReadImage(const plat::String& Url, TElement* Element, bool SetURLOnly);
    // An image that could not be read (LoadState 3), its failure written
    // to the debug log: the page shows its broken-image box.
    std::unique_ptr<TQzImage> BrokenImage(plat::StringView Source, const std::exception& Error);
    void FreeOwnedParts();
    // The writers of the page (document/documentsave.cpp).
    void WritePage(TFastString& FS, bool Formatted, int Spaces);
    // The page as the savers write it: in "<html>" unless it is one.
    plat::String SavedPage();
    bool ImagesLoading() const;
    // Driver steps (document/driver.cpp).
    void SetViewRect(const plat::TRect& AViewPort);
    // The document element's margin box for the view (steps shared by a
    // full and a light layout); W the width laid out.
    void SetViewOuterRect(float& W);
    // The layout and positioning passes on boxes already made.
    void RunLayoutPasses();
    // The layout and positioning passes without the reset pass: what each
    // page runs, resuming where the previous page ended.
    void LayOutAndPosition();
    // Grows the margin box to what the body's sizes and the content ask.
    void ApplyBodySize(plat::TRectF& R);
    // The selection's text and HTML from the texts' selected ranges as
    // they stand.
    plat::String SelectedTextOfRanges();
    plat::String SelectedHTMLOfRanges();
    // The document size from the laid-out tree, the margin box fitted to
    // the view (the end of a whole and of a partial layout).
    void FinishDocumentSize();
    // Lays out again only the blocks whose text was edited since the last
    // layout and moves what follows them; False, with nothing kept that a
    // whole layout would not redo, where the change may reach further
    // (partiallayout.cpp).
    bool LayOutEditedBlocks();
    // The subtree of FSubtreeEdit's block, the same way.
    bool LayOutSubtree();
    // What both lay out: Blocks, each with the content rectangle its own
    // flow had before the edit.
    bool LayOutBlocks(const std::vector<TElement*>& Blocks, const std::vector<plat::TRectF>& ContentBefore);
    // The document's own box allows a partial layout at all.
    bool CanLayOutBlocks();
    // The block of a subtree edit begun on a laid-out tree (nil: none), and
    // its content rectangle then.
    struct TSubtreeEdit {
        TElement* Block = nullptr;
        plat::TRectF Content {};
        // FinishSubtreeEdit's layout runs: no other may take the block.
        bool Finishing = false;
        // The indexes were not stale: numbering the subtree makes them hold.
        bool IndexesHeld = false;
        // The run's first child and the block's children from it on at the
        // beginning (those taken away since are never read), and of the
        // first few the bottom margin that meets the box below (NaN: one
        // that may meet it otherwise; minus infinity: a text).
        TElement* First = nullptr;
        std::vector<TElement*> Children;
        // How many of Children the run holds at least (to Last).
        size_t RunAtLeast = 1;
        std::vector<float> EndMargins;
    } FSubtreeEdit;
    // The texts edited since the last layout (nil entries stand for more
    // than the list holds), and the tree edits they account for.
    std::vector<TElement*> FEditedTexts;
    uint64_t FNotedEdits = 0;
    // The floated and positioned boxes of the last whole layout, found by
    // the first partial layout after it: text edits make or take none, and
    // any other edit lays the whole tree out, which forgets them.
    std::optional<std::vector<TElement*>> FOutOfFlowBoxes;
    // A partial layout moved floats (in boxes that moved as a whole) but
    // not their bands in the float maps: the maps no longer show where
    // every float stands, and no block may be laid out beside one by them.
    bool FFloatBandsStale = false;
    // The document box as the layout passes left it, before it is fitted
    // to the view: what a partial layout starts from.
    struct TLaidOutBox {
        plat::TRectF Outer {};
        float InnerHeight = 0, ContentWidth = 0, ContentHeight = 0;
    } FLaidOutBox;
    // Double buffering of the working scene; False when the canvas class
    // has no bitmap that can be painted.
    bool PrepareBackBuffer(TQzCanvasScene& Work, int W, int H);
    void PaintDocumentElement();
    // UpdateControls, unless nothing it follows changed since its last run.
    void UpdateControlsWhenChanged();
    // What UpdateControls follows: the layout, the scrolling, the selection.
    struct TControlsKey {
        uint64_t Generation;
        float Scale;
        float OffsetX, OffsetY;
        bool EnableSelection;
        const TElement *Start, *End;
        int32_t StartPos, EndPos;
        bool operator==(const TControlsKey&) const = default;
        // Equal but for the scroll offsets.
        bool OnlyScrolledFrom(const TControlsKey& K) const
        {
            TControlsKey k = K;
            k.OffsetX = OffsetX;
            k.OffsetY = OffsetY;
            return k == *this;
        }
    };
    std::optional<TControlsKey> ControlsKey;
    // What the last unpaged CalcSize laid the tree out from. While all of
    // it holds and nobody asked for a relayout (NeedRecalc, Changed, a
    // media query that flipped), laying out again would give the same
    // boxes, and CalcSize returns at once. Any other layout or style pass
    // forgets it.
    struct TLayoutInputs {
        plat::TRect ViewPort;
        uint64_t TreeEdits, FontEdits;
        uint32_t Images;
        const TQzCanvas* Surface;
        const TQzFontCollection* Fonts;
        float ScaleFactor, ContentZoom, DefaultFontSize;
        int DPI, SurfaceDPI, DeviceWidth, MaxNonBreakPart;
        TCSSMedia Media;
        THAlign DefaultTextAlign;
        bool AdaptiveZoom, ShowImages, ShowPageBreaks, EditorMode;
        plat::String DefaultFontName;
        float Bound;
        bool operator==(const TLayoutInputs&) const = default;
    };
    TLayoutInputs LayoutInputs(const plat::TRect& AViewPort) const;
    std::optional<TLayoutInputs> FLaidOutFrom;
    // Counted by the tree's nodes (htmlpars/tree/treeedits.h), on whichever
    // thread edits the tree.
    mutable TEditCounter FTreeEdits;
    // The elements NoteRestyled was told of since the last whole layout took
    // them, with their ancestors, marked while they are known to live (an
    // element styled and freed between two layouts, as a generated one may
    // be, leaves only its address); past the bound a layout takes back no
    // flow.
    static constexpr size_t kMostRestyledNoted = 4096;
    size_t FRestyledCount = 0;
    bool FRestyledOverflow = false;
    std::unordered_set<const TElement*> FRestyledNoted;
    // While KeepingInline holds: the noted elements and their ancestors,
    // and the elements transitions and animations stepped.
    std::unordered_set<const TElement*> FRestyledAbove;
    std::unordered_set<const TElement*> FAnimatedStepped;
    // The media restyle's marked elements with their ancestors, and
    // whether the pass running styles only what lies on their way down;
    // the tree edit count the last style pass finished at.
    std::unordered_set<const TElement*> FMarkedWithin;
    bool FMarkedOnly = false;
    uint64_t FStyledAtEdits = 0;
    // The elements that hold a class, id or tag a rule inside a media set
    // is found by (its anchor, see documentstyle.cpp), filed by a whole
    // style pass: the media restyle tries a flipped rule on these, or on
    // their descendants, rather than on every element. Good while no tree
    // changed since; Bits marks the keys filed, so that most elements are
    // passed over with one test.
    struct TMediaIndex {
        std::unordered_map<uint64_t, std::vector<TElement*>> Lists;
        uint64_t Bits[16] = {};
        uint64_t Edits = 0;
        bool Building = false;
        bool Complete = false;
        static unsigned Bit(uint64_t Key) { return unsigned((Key * 0x9E3779B97F4A7C15ull) >> 54); }
        bool MayHold(uint64_t Key) const { return (Bits[Bit(Key) >> 6] >> (Bit(Key) & 63)) & 1; }
        void Want(uint64_t Key);
        void File(uint64_t Key, TElement& E)
        {
            if (MayHold(Key))
                FileWanted(Key, E);
        }
        void FileWanted(uint64_t Key, TElement& E);
    };
    TMediaIndex FMediaIndex;
    void StartMediaIndex(const TCSSStyleSheet& Sheet);
    void IndexForMedia(TElement& E);
    // Takes the elements noted since the last whole layout in for this one
    // (Animated: the ones animation steps restyled), where Look; false when
    // not, or too many were, and nothing may be kept.
    bool TakeRestyled(const std::vector<TElement*>& Animated, bool Look);
    float FActiveBound = 0;
    bool FLayoutBounded = false;
    // Styles left for later: the pass defers now; some subtree waits; the
    // elements whose subtrees hold what must be styled in order.
    bool FDeferringStyles = false;
    bool FStylesWait = false;
    std::unique_ptr<std::unordered_set<const TQzNode*>> FStyleRisks;
    bool DeferChildStyles(TElement& E);
    bool MayLeaveStyles();
    bool RunsScripts() const;
    void FindStyleRisks();
    // The places of fixed and filtered boxes among the scene's dirty
    // rectangles when the host scrolled the view's pixels.
    void AddFixedBoxUpdates(TQzCanvasScene& Work);
    void PaintInScene(TQzCanvasScene& Work);

    TQzCanvasClass FCanvasClass = nullptr;
    std::unique_ptr<TQzFontCollection> FOwnFontCollection;
    std::atomic<bool> FChanged { false };
    std::atomic<bool> FNeedRecalc { true };
    // Changed and NeedRecalc were set by something other than an animation
    // step.
    std::atomic<bool> FChangedBesidesAnimations { false };
    std::atomic<bool> FRecalcBesidesAnimations { true };
    // An animation step changed Node's style or asks for a relayout for it
    // (under the animation lock).
    void NoteAnimated(TStyleElement* Node);
    bool FActive = true;
    bool FDestroying = false;
    bool FSharedStyles = true;
    bool FEnableAnimations = true;
    bool FEnableResize = true;
    bool FShowImages = true;
    bool FTransparent = false;
    TCSSMedia FMedia = cmScreen;
    int FDPI = 96;
    int FPrintDPI = 96;
    bool FQuirksMode = true;
    TQzQuirksMode FQuirksModeSelector = qmAuto;
    plat::String FTitle;
    plat::String FCurrentFile;
    std::unique_ptr<plat::TStringList> FProcessingInstructins;
    std::unique_ptr<TQzStringList> FDocumentClasses;
    TQzScriptAdapter* FScriptAdapter = nullptr;
    bool FOwnsScriptAdapter = false;
    // Guards of the GUI thread now alive, and a registration they hold up.
    mutable int FAnimationGuards = 0;
    bool FSubscribePending = false;

    friend class TQzAnimationGuard;
};

} // namespace qz
