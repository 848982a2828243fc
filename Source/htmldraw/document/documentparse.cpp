// The document's one parse: directives and quirks mode, the tree, the
// html/head/body normalisation, imported sheets, custom fonts, extensions,
// the first style pass and the scripts.


#include "htmlcss/sheet/cssdefaultsheet.h"
#include "htmlcss/sheet/cssstyleset.h"
#include "htmldraw/document/docselection.h"
#include "htmldraw/document/document.h"
#include "htmldraw/document/global.h"
#include "htmldraw/document/linkedsheets.h"
#include "htmldraw/document/linkedtext.h"
#include "htmldraw/element/flow.h"
#include "htmldraw/element/textelement.h"
#include "htmldraw/events/scriptadapter.h"
#include "htmlpars/parse/htmlparser.h"
#include "platform/core/guid.h"
#include "platform/core/streams.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzutils/base64.h"
#include "qzutils/strutils.h"

#include <filesystem>
#include <vector>

namespace qz {

namespace {

// "F" and the 20 hexadecimal digits of a new GUID's text (its characters 2
// to 24 without the "-"): the name a font service registers a page's font
// under, so that it meets no installed name.
plat::String RandomFontName()
{
    const plat::String text = plat::GUIDToString(plat::CreateGUID());
    plat::String name(1, u'F');
    for (char16_t c : plat::StringView(text).substr(1, 23))
        if (c != u'-')
            name += c;
    return name;
}

bool IsContentTag(const plat::String& Tag)
{
    for (plat::StringView t : { u"", u"!", u"head", u"style", u"meta", u"report-objects", u"script" })
        if (Tag == t)
            return false;
    return true;
}

bool StaysOutsideBody(const plat::String& Tag)
{
    for (plat::StringView t : { u"head", u"style", u"script", u"meta", u"link" })
        if (Tag == t)
            return true;
    return false;
}

// Text in the head moved to the start of the body (with what followed it)
// comes right after the body in document order now.
// Stale: the indexes were stale before the move.
void NumberMovedIntoBody(TQzDocument& Doc, const std::vector<TQzNode*>& Moved, bool Stale)
{
    // The body's first child of the parse was numbered next to the body:
    // the moved nodes are numbered within that gap, which holds
    // thousands, where renumbering the tree would walk all of a long page.
    std::vector<TElement*> numbered;
    for (TQzNode* n : Moved) {
        if (TElement* e = ElementCast(n))
            numbered.push_back(e);
        WalkBelow(n, [&](TQzNode* c) {
            if (TElement* e = ElementCast(c))
                numbered.push_back(e);
            return TQzWalkStep::Descend;
        });
    }
    const size_t after = Moved.size();
    TElement* next = int(after) < Doc.BodyElement->Count() ? ElementCast(Doc.BodyElement->GetNode(int(after))) : nullptr;
    const int64_t from = Doc.BodyElement->Index, gap = next ? next->Index - from : 0;
    if (Stale || gap <= int64_t(numbered.size())) {
        Doc.RecalcIndexes();
        return;
    }
    for (size_t i = 0; i < numbered.size(); ++i)
        numbered[i]->Index = from + gap * int64_t(i + 1) / int64_t(numbered.size() + 1);
    Doc.IndexesStale = false;
}

} // namespace

// ---------------------------------------------------------------------------
// Parse

void TQzDocument::Parse(const plat::String& HTML, THtmlEncoding AEncoding, int ACodePage)
{
    if (Count() > 0)
        throw EHtmlParserException(u"TQzDOcument.Parse should be called only once");
    if (DefaultFontSize != 0)
        if (TBaseElementStyle* s = BaseStyle())
            s->IntFontSize = DefaultFontSize;
    Selection->Clear();
    Nodes().Clear();
    SetDestCanvas(nullptr);
    IndexCounter = 1;
    Index = 0;
    SetNeedRecalc(true);
    {
        // The elements of a large document come from the block pool, and the
        // text is read where it stands. A document's elements, their styles
        // and lists take 29 to 45 bytes of the pool per character of the
        // documentation pages measured (29 for a long API reference, 37 for
        // one of its chapters): huge pages for up to 32 leave at
        // most the last region's 2 MiB partly unused, and save the tree
        // thousands of page faults, and its later walks most misses of the
        // address cache.
        const TBlockPool::TScope pooled = TBlockPool::TScope::ForText(HTML.size(), 32);
        THtmlParser hp(TBorrowedText { HTML }, false);
        Painting = true;
        struct TPaintingOff {
            bool& Flag;
            ~TPaintingOff() { Flag = false; }
        } paintingOff { Painting };
        FQuirksMode = FQuirksModeSelector != qmDocType;
        hp.Encoding = AEncoding;
        hp.Codepage = uint32_t(ACodePage);
        hp.Root = this;
        hp.GlobalRoot = this;
        hp.SetCaseSensitive(false);
        if (ReadDirectives(hp)) {
            hp.RepeatCurrent = true;
            InternalParse(hp);
        }
        Encoding = hp.Encoding;
        Codepage = int(hp.Codepage);
    }
    NormalizeHead();
    if (IgnoreTagCase())
        Styles->Assign(QuirksStyleSheet());
    LoadImports();
    if (Styles->CustomFonts && Styles->CustomFonts->Count() > 0)
        LoadCustomFonts();
    TCSSExtension::AddExtensions(*FDocumentClasses, *Styles);
    if (MayLeaveStyles()) {
        // A bounded view styles what its layout reaches (stylewaiting.cpp).
        FindStyleRisks();
        FDeferringStyles = true;
        struct TDeferOff {
            bool& Flag;
            ~TDeferOff() { Flag = false; }
        } deferOff { FDeferringStyles };
        CalcStyle(*Styles);
    } else
        CalcStyle(*Styles);
    if (SelfFlow)
        SelfFlow->Reset();
    else
        SelfFlow = std::make_unique<TFlow>(this);
    if (FScriptAdapter)
        FScriptAdapter->Compile();
    OrientationResolved = false;
}

bool TQzDocument::ReadDirectives(THtmlParser& HP)
{
    using TT = THTMLTokenType;
    bool more = HP.NextItem();
    while (more && HP.TagType == TT::htComment)
        more = HP.NextItem();
    while (more && HP.TagType == TT::htCustom) {
        if (!FProcessingInstructins)
            FProcessingInstructins = std::make_unique<plat::TStringList>();
        FProcessingInstructins->Add(u"<!" + HP.Value + u">");
        if (StrStartsWith(HP.Value, u"DOCTYPE")) {
            FQuirksMode = false;
            HP.SetCaseSensitive(StrStartsWith(plat::UpperCase(HP.Value), u"DOCTYPE X"));
        }
        more = HP.NextItem();
        if (more && (HP.TagType == TT::htSpace || HP.TagType == TT::htString) && IsBlankStr(HP.Value))
            more = HP.NextItem();
    }
    return more;
}

void TQzDocument::NormalizeHead()
{
    if (THtmlNode* title = FindNode(u"title"))
        FTitle = title->InnerText();
    TQzNode* only = nullptr;
    int tagged = 0;
    for (int i = 0; i < Count(); ++i)
        if (!GetNode(i)->Tag().empty()) {
            ++tagged;
            only = GetNode(i);
        }
    if (tagged == 1 && only->Tag() == u"html") {
        // Through SetAttribute, not a plain copy: the root's classes, "dir"
        // and "style" must reach the selectors and the cascade as any
        // element's do ("html.dark body" and the like).
        if (const TQzAttributes* from = only->Attributes())
            for (int i = 0; i < from->Count(); ++i)
                SetAttribute(from->GetName(i), from->GetValue(i));
        SetTag(u"html");
        auto* html = static_cast<THtmlNode*>(only);
        // The root's children come up in their order, and the root they
        // now stand before goes: their indexes stay in document order.
        const bool stale = IndexesStale;
        html->MoveChildrentoParent(true);
        DeleteChild(html);
        IndexesStale = stale;
    }
    if (Tag() == u"body")
        BodyElement = this;
    else if (auto* b = dynamic_cast<TElement*>(NodebyName(u"body")))
        BodyElement = b;
    else
        BodyElement = dynamic_cast<TElement*>(NodebyName(u"html/body"));
    if (BodyElement) {
        int content = 0;
        for (int i = 0; i < Count(); ++i)
            if (IsContentTag(GetNode(i)->Tag()))
                ++content;
        if (content > 1)
            BodyElement = nullptr;
    }
    if (!BodyElement) {
        if (!Tag().empty())
            MoveIntoNewBody();
        else {
            SetTag(u"body");
            BodyElement = this;
        }
    } else if (Tag().empty() && !NodebyName(u"html"))
        SetTag(u"html");
    if (Tag().empty())
        SetTag(u"html");
    MoveHeadTextIntoBody();
}

void TQzDocument::MoveHeadTextIntoBody()
{
    TElement* head = nullptr;
    for (TQzNode* n = Count() > 0 ? GetNode(0) : nullptr; n && !head; n = n->NextSibling())
        if (n->Tag() == u"head")
            head = dynamic_cast<TElement*>(n);
    if (!head || !BodyElement || BodyElement == this || BodyElement->Parent() != this)
        return;
    int first = -1;
    for (int i = 0; i < head->Count() && first < 0; ++i) {
        auto* e = dynamic_cast<TElement*>(head->GetNode(i));
        if (e && e->IsText() && !plat::Trim(e->Content()).empty())
            first = i;
    }
    if (first < 0)
        return;
    // The moves below mark the indexes stale; they are numbered after.
    const bool stale = IndexesStale;
    std::vector<TQzNode*> moved;
    while (head->Count() > first) {
        TQzNode* n = head->GetNode(first);
        head->Nodes().Extract(n);
        moved.push_back(n);
    }
    for (size_t i = 0; i < moved.size(); ++i) {
        TQzNode* n = moved[i];
        BodyElement->Nodes().Insert(int(i), n);
        n->SetParent(BodyElement);
        if (auto* e = dynamic_cast<TElement*>(n))
            e->CalcContainer();
    }
    NumberMovedIntoBody(*this, moved, stale);
}

void TQzDocument::MoveIntoNewBody()
{
    auto* body = new TElement();
    body->SetTag(u"body");
    Add(body);
    BodyElement = body;
    // Everything moves into the body in one pass and the few nodes that stay
    // outside it (the head's, nodes that are no elements) go back before
    // it: content after "</body>" can be many thousands of nodes, and
    // moving them one by one searched and shifted the list for each.
    std::vector<TQzNode*> outside;
    for (int i = 0; i < Count(); ++i) {
        TQzNode* n = GetNode(i);
        const auto* child = dynamic_cast<TElement*>(n);
        if (n != body && (!child || StaysOutsideBody(child->Tag())))
            outside.push_back(n);
    }
    MoveChildrento(body, -1);
    for (TQzNode* n : outside) {
        if (auto* e = dynamic_cast<TElement*>(n)) {
            InsertBefore(body, e);
            continue;
        }
        body->Nodes().Extract(n);
        Nodes().Insert(Nodes().IndexOf(body), n);
        n->SetParent(this);
    }
    for (TQzNode* n = body->Count() > 0 ? body->GetNode(0) : nullptr; n; n = n->NextSibling())
        if (auto* e = dynamic_cast<TElement*>(n))
            e->CalcContainer();
    RecalcIndexes();
}

void TQzDocument::LoadImports()
{
    if (!Styles->HasImports())
        return;
    // The imports of the page's own style text, each read with the sheets
    // it imports in turn (linked sheets read theirs with them).
    const int count = Styles->Imports().Count();
    for (int i = 0; i < count; ++i) {
        const plat::String url = Styles->Imports()[i];
        const int fallback = LinkedFallbackCodePage();
        const plat::String text = GetLinkedText(url, nullptr, true, fallback);
        if (!text.empty())
            ParseLinkedSheet(*this, text, url, {}, fallback);
    }
}

// ---------------------------------------------------------------------------
// Custom fonts

void TQzDocument::LoadCustomFonts()
{
    if (!FontCollection)
        return;
    SetNeedRecalc(true);
    std::vector<TCSSCustomFont*> fonts;
    int slot = 0;
    while (TCSSCustomFont* f = Styles->CustomFonts->GetNext(slot))
        fonts.push_back(f);
    try {
        for (TCSSCustomFont* f : fonts)
            LoadCustomFont(*f);
    } catch (const plat::Exception&) {
        // The fonts after a failing one are not loaded.
    }
}

bool TQzDocument::LoadCustomFont(TCSSCustomFont& Font)
{
    const IQzFontServicePtr service = TQzCanvas::FontService();
    // Installed under the family as the page writes it, so that an SVG of
    // the page names it so.
    const plat::String& written = Font.Name.empty() ? Font.Family : Font.Name;
    if (Font.LoadedName.empty())
        Font.LoadedName = service ? RandomFontName() : written;
    const auto loadFace = [&](const plat::String& source, const TCSSFontFaceTraits& cssTraits) {
        const plat::TFaceTraits traits { cssTraits.WeightMin, cssTraits.WeightMax, cssTraits.Italic };
        if (TQzGlobal* global = QzGlobalIfExists(); global && global->IsVirtualImage(source)) {
            TQzBytes bytes;
            if (global->GetImage(this, source, bytes)) {
                plat::TMemoryStream stream(std::string(bytes.begin(), bytes.end()));
                FontCollection->AddFontStream(Font.LoadedName, stream, &traits);
            }
            return true;
        }
        if (StrStartsWith(source, u"data:")) {
            if (!service)
                return false;
            try {
                const size_t comma = source.find(u',');
                const TQzBytes data = Base64ToBytes(comma == plat::String::npos ? plat::StringView() : plat::StringView(source).substr(comma + 1));
                const TQzBytes converted = service->ConvertFont(Font.LoadedName, data);
                if (!converted.empty()) {
                    plat::TMemoryStream stream(std::string(converted.begin(), converted.end()));
                    FontCollection->AddFontStream(Font.LoadedName, stream, &traits);
                }
            } catch (const plat::Exception&) {
                // A font that cannot be registered is left out.
            }
            return true;
        }
        Font.LoadedName = written;
        const plat::String base = CurrentFile().empty()
            ? ProgramFolder()
            : plat::UTF8ToString(std::filesystem::path(plat::StringToUTF8(CurrentFile())).parent_path().string());
        const plat::String path = FilePolicy.LocalPath(base, source);
        if (path.empty())
            return false;
        FontCollection->AddFontFile(Font.LoadedName, path, &traits);
        return true;
    };
    bool loaded = loadFace(Font.Src, Font.Traits);
    for (const TCSSFontFaceSource& other : Font.OtherFaces)
        loaded = loadFace(other.Src, other.Traits) || loaded;
    return loaded;
}

const plat::String& TQzDocument::CustomFontName(const plat::String& Family)
{
    // A page without fonts of its own is answered before the name is
    // lowered.
    if (!Styles || !Styles->CustomFonts || Styles->CustomFonts->Count() == 0)
        return Family;
    // Every text asks when its font is chosen, and names are nearly always
    // ASCII: they are lowered into a buffer kept for the purpose instead of
    // a new string each time.
    thread_local plat::String lower;
    lower.resize(Family.size());
    char16_t seen = 0;
    for (size_t i = 0; i < Family.size(); ++i) {
        const char16_t c = Family[i];
        seen |= c;
        lower[i] = char16_t(c ^ (char16_t(c - u'A') < 26 ? 0x20 : 0));
    }
    TCSSCustomFont* f = nullptr;
    const bool found = seen < 0x80 ? Styles->CustomFonts->TryGetValue(lower, f)
                                   : Styles->CustomFonts->TryGetValue(plat::LowerCase(Family), f);
    if (found && !f->LoadedName.empty())
        return f->LoadedName;
    return Family;
}

// ---------------------------------------------------------------------------
// Elements and resources

TElement* TQzDocument::AddHeadElement(plat::StringView ATag, THTMLTokenType AType, const plat::String& AContent)
{
    auto* e = new TElement();
    e->SetTag(plat::String(ATag));
    e->TagType = AType;
    e->SetContent(AContent);
    auto* head = dynamic_cast<TElement*>(NodebyName(u"head"));
    return (head ? head : this)->Add(e);
}

TElement* TQzDocument::AddStyleElement(const plat::String& StyleContent)
{
    return AddHeadElement(u"style", THTMLTokenType::htStyle, StyleContent);
}

TElement* TQzDocument::AddScriptElement(const plat::String& ScriptContent)
{
    return AddHeadElement(u"script", THTMLTokenType::htScript, ScriptContent);
}

plat::String TQzDocument::GetURL(const plat::String& Url, TElement* Element)
{
    if (OnGetUrl)
        return OnGetUrl(this, Url, Element);
    return QzGlobal().GetURL(this, Url, Element);
}

plat::String TQzDocument::GetLinkedText(const plat::String& Url, TElement* Element, bool Sheet, int FallbackCodePage)
{
    if (OnGetUrl)
        return OnGetUrl(this, Url, Element);
    std::string bytes;
    if (!QzGlobal().GetURLBytes(this, Url, bytes))
        return QzGlobal().GetURL(this, Url, Element);
    return Sheet ? DecodeStyleSheetBytes(bytes, FallbackCodePage) : DecodeScriptBytes(bytes, FallbackCodePage);
}

int TQzDocument::LinkedFallbackCodePage(plat::StringView Charset) const
{
    return LinkedFileCodePage(Charset, Encoding, Codepage);
}

} // namespace qz
