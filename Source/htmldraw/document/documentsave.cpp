// The document written back as HTML (compact and indented), saved in each
// encoding to files and streams, saved as a local copy with its resources,
// and loaded from files and streams; the switch of its canvas class.

#include <filesystem>
#include <system_error>

#include "htmlani/animation.h"
#include "htmldraw/document/document.h"
#include "htmldraw/document/linkedtext.h"
#include "htmldraw/document/localcopy.h"
#include "htmlpars/parse/htmlparser.h"
#include "htmlpars/xpath/xpath.h"
#include "platform/text/codepage.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/paint/fontcollection.h"
#include "qzcanvas/paint/imagelist.h"
#include "qzcanvas/record/metacanvas.h"
#include "qzutils/strutils.h"
#include "qzutils/textfiles.h"

namespace qz {

namespace {

constexpr plat::StringView kCRLF = u"\r\n";

// A code page of 0 stands for the system's one; any other number is used as given.
int EffectiveCodePage(int CodePage)
{
    return CodePage != 0 ? CodePage : plat::SystemCodePage();
}

// The charset written into the page for an encoding.
plat::String CharsetOf(THtmlEncoding Encoding, int CodePage)
{
    switch (Encoding) {
    case THtmlEncoding::heUTF8: return u"utf-8";
    case THtmlEncoding::heUTF16: return u"utf-16";
    // With code page 1251 this gives "windows-1251"; 0 is resolved first, so the name never reads
    // "windows-0".
    case THtmlEncoding::heANSI: return u"windows-" + plat::IntToStr(EffectiveCodePage(CodePage));
    // Any other encoding names no charset, and WritePage then sets an empty one.
    default: return {};
    }
}

std::string UTF16Bytes(plat::StringView S)
{
    // FF FE is the little-endian byte-order mark, matching the byte order of the text behind it.
    return "\xFF\xFE" + StringToUTF16LEBytes(S);
}

std::string UTF8Bytes(plat::StringView S)
{
    return std::string(kUTF8Mark) + plat::StringToUTF8(S);
}

// ASCII with every other character as "&#" + its code point + ";", up to
// the first U+0000.
std::string ReferenceEncoded(plat::StringView S)
{
    std::string bytes;
    bytes.reserve(S.size());
    for (size_t i = 0; i < S.size(); ++i) {
        const char16_t c = S[i];
        // The output ends here, so text behind a U+0000 is not written.
        if (c == 0)
            break;
        if (c < 0x80) {
            bytes.push_back(char(c));
            continue;
        }
        uint32_t code = c;
        // A high surrogate followed by a low one is joined into one code point, and ++i consumes
        // the second unit. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
        // "&#128512;". The bounds test comes before S[i + 1] is read.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000)
            code = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(S[++i]) - 0xDC00);
        bytes += "&#" + std::to_string(code) + ";";
    }
    return bytes;
}

// The text of bytes that may start with a byte-order mark; Fallback
// decodes bytes without one. Which mark was found goes to Found.
plat::String FileNamePart(const plat::String& FileName)
{
    // Only "/" separates folders here: "out/page.html" gives "page.html", and a name without a
    // slash comes back whole.
    const size_t slash = FileName.rfind(u'/');
    return slash == plat::String::npos ? FileName : FileName.substr(slash + 1);
}

} // namespace

// Replaces characters one for one, so the length stays the same and a path collapses into a single
// name: "css/a.css" becomes "css_a.css".
plat::String SafeFileName(plat::StringView S)
{
    plat::String name(S);
    for (char16_t& c : name)
        if (c == u'*' || c == u'/' || c == u'\\' || c == u'?' || c == u'#' || c == u'%' || c == u'$')
            c = u'_';
    return name;
}

// Derives the file name of a local copy from a reference: leading slashes and everything from the
// first "?" are dropped, then SafeFileName flattens the rest. "/css/a.css?v=2" gives "css_a.css".
plat::String LocalCopyName(plat::StringView Ref, int Count)
{
    size_t start = 0;
    while (start < Ref.size() && Ref[start] == u'/')
        ++start;
    plat::StringView rest = Ref.substr(start);
    rest = rest.substr(0, rest.find(u'?'));
    plat::String name = SafeFileName(rest);
    // Nothing usable is left of a reference such as "/?id=5", and "." and ".." would name folders,
    // so the caller's number becomes the name.
    if (name.empty() || name == u"." || name == u"..")
        return plat::IntToStr(Count);
    return name;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Encoding and Codepage as a saver sets them, restored when it ends.
class TEncodingScope {
public:
    // Saves both fields although it changes only Encoding, so the destructor can restore them the
    // same way for either constructor.
    TEncodingScope(TQzDocument& Doc, THtmlEncoding Encoding)
        : FDoc(Doc)
        , FEncoding(Doc.Encoding)
        , FCodepage(Doc.Codepage)
    {
        Doc.Encoding = Encoding;
    }
    // Delegates first, so the old Codepage is stored before the body overwrites it.
    TEncodingScope(TQzDocument& Doc, THtmlEncoding Encoding, int Codepage)
        : TEncodingScope(Doc, Encoding)
    {
        Doc.Codepage = Codepage;
    }
    // Runs on exceptions too, so a failed save leaves the document's own encoding settings in
    // place. The scope holds a reference and must not outlive the document.
    ~TEncodingScope()
    {
        FDoc.Encoding = FEncoding;
        FDoc.Codepage = FCodepage;
    }
    // A copy would restore the fields a second time, possibly over newer values.
    TEncodingScope(const TEncodingScope&) = delete;
    TEncodingScope& operator=(const TEncodingScope&) = delete;

private:
    TQzDocument& FDoc;
    THtmlEncoding FEncoding;
    int FCodepage;
};

} // namespace

// Common writer behind OuterHTML and FormattedHTML. It takes the charset from the current Encoding
// and Codepage, so a saver has to set those before calling. Spaces matters only when Formatted is
// true.
void TQzDocument::WritePage(TFastString& FS, bool Formatted, int Spaces)
{
    // With an html element among the children, the document's own tag is left out, otherwise the
    // page would have two nested roots. Without one, a document tagged "div" is written with its
    // tag around two or more children, but not around a single child.
    bool hasHtmlChild = false;
    for (int i = 0; i < Count() && !hasHtmlChild; ++i)
        hasHtmlChild = GetNode(i)->Tag() == u"html";
    // A page's html element is written even around a single child: its
    // attributes (lang, dir ...) would be lost otherwise.
    const bool wrap = !hasHtmlChild && (Tag() == u"html" || (!Tag().empty() && Count() >= 2));
    // Set before the first node is written, so it is in place for the whole page.
    FS.Charset = CharsetOf(Encoding, Codepage);
    if (FProcessingInstructins)
        for (int i = 0; i < FProcessingInstructins->Count(); ++i)
            FS.Add((*FProcessingInstructins)[i]).Add(kCRLF);
    if (wrap) {
        FS.AddChar(u'<').Add(Tag());
        if (Attributes() && Attributes()->Count() > 0)
            FS.AddChar(u' ').Add(Attributes()->AsString());
        FS.AddChar(u'>');
    }
    bool afterBlock = true;
    for (int i = 0; i < Count(); ++i) {
        THtmlNode* h = THtmlNode::GetNode(i);
        if (!h)
            continue;
        if (Formatted)
            h->FastFormattedHTML(FS, 1, Spaces, afterBlock);
        else
            h->FastInnerHTML(FS);
    }
    if (wrap) {
        if (Formatted)
            FS.Add(kCRLF);
        FS.Add2Char(u'<', u'/').Add(Tag()).AddChar(u'>');
    }
}

plat::String TQzDocument::OuterHTML()
{
    // Pending changes are worked into the styles before the nodes are written.
    if (Changed())
        RecalcStyles();
    TFastString fs(65535);
    WritePage(fs, false, 0);
    return fs.AsString();
}

plat::String TQzDocument::FormattedHTML(int Spaces)
{
    TFastString fs(65535);
    WritePage(fs, true, Spaces);
    return fs.AsString();
}

// The page as the file savers write it, with an html element around it in every case: a lone
// "<p>a</p>" becomes "<html><p>a</p></html>". Call it inside a TEncodingScope, because the charset
// is fixed while the page is being written.
plat::String TQzDocument::SavedPage()
{
    // Either the document itself is the html element, which WritePage then writes, or one of its
    // direct children is; in both cases a second wrapper would be wrong.
    bool isHtml = Tag() == u"html";
    for (int i = 0; i < Count() && !isHtml; ++i)
        isHtml = GetNode(i)->Tag() == u"html";
    plat::String page = OuterHTML();
    return isHtml ? page : u"<html>" + page + u"</html>";
}

void TQzDocument::SetInnerHTML(const plat::String& s)
{
    // The old body element may belong to the content about to be replaced, so the pointer is moved
    // to the document before the new text goes in. NormalizeHead comes last because it works on
    // the new tree.
    BodyElement = this;
    TElement::SetInnerHTML(s);
    NormalizeHead();
}

void TQzDocument::SetOuterHTML(const plat::String& s)
{
    BodyElement = this;
    // The animations of the old content are dropped under their lock before that content is
    // replaced. The guard ends with this block, so the lock is not held during the parse.
    if (AnimationLock) {
        const auto guard = LockAnimations();
        Animations.clear();
    }
    TElement::SetOuterHTML(s);
    NormalizeHead();
}

// ---------------------------------------------------------------------------
// Saving

void TQzDocument::SaveToFileUTF8(const plat::String& FileName)
{
    // The scope must be alive while SavedPage runs: that is how the charset in the page comes to
    // agree with the bytes written.
    TEncodingScope scope(*this, THtmlEncoding::heUTF8);
    plat::ReplaceFileBytes(FileName, UTF8Bytes(SavedPage()));
}

void TQzDocument::SavetoFileUnicode(const plat::String& FileName)
{
    TEncodingScope scope(*this, THtmlEncoding::heUTF16);
    plat::ReplaceFileBytes(FileName, UTF16Bytes(SavedPage()));
}

void TQzDocument::SaveToFileANSI(const plat::String& FileName, int ACodePage)
{
    // The raw ACodePage goes into the scope and the resolved one into the conversion; CharsetOf
    // resolves 0 the same way, so the page names the code page its bytes are in.
    TEncodingScope scope(*this, THtmlEncoding::heANSI, ACodePage);
    plat::ReplaceFileBytes(FileName, plat::StringToCodePageEscaped(SavedPage(), EffectiveCodePage(ACodePage)));
}

void TQzDocument::SaveToFileANSIEncoded(const plat::String& FileName)
{
    // ReferenceEncoded leaves pure ASCII, so the bytes do not depend on the code page; it only
    // determines the charset name.
    TEncodingScope scope(*this, THtmlEncoding::heANSI, EffectiveCodePage(Codepage));
    plat::ReplaceFileBytes(FileName, ReferenceEncoded(SavedPage()));
}

void TQzDocument::SaveToStreamANSIEncoded(plat::TStream& AStream)
{
    TEncodingScope scope(*this, THtmlEncoding::heANSI, EffectiveCodePage(Codepage));
    // Takes OuterHTML rather than SavedPage, so a fragment goes to the stream without an added
    // html element.
    const std::string bytes = ReferenceEncoded(OuterHTML());
    AStream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void TQzDocument::SavetoFile(const plat::String& FileName, THtmlEncoding AEncoding)
{
    switch (AEncoding) {
    // Passing 0 selects the system code page here, whereas SavetoStream encodes ANSI in the
    // document's Codepage.
    case THtmlEncoding::heANSI: SaveToFileANSI(FileName, 0); break;
    case THtmlEncoding::heUTF16: SavetoFileUnicode(FileName); break;
    default: SaveToFileUTF8(FileName); break;
    }
}

void TQzDocument::SavetoStream(plat::TStream& AStream, THtmlEncoding AEncoding)
{
    TEncodingScope scope(*this, AEncoding);
    const plat::String page = SavedPage();
    std::string bytes;
    switch (AEncoding) {
    case THtmlEncoding::heUTF16: bytes = UTF16Bytes(page); break;
    // In the code page the page's charset names.
    case THtmlEncoding::heANSI: bytes = plat::StringToCodePageEscaped(page, EffectiveCodePage(Codepage)); break;
    // UTF-8 with its mark is also the form for heDefault, for which CharsetOf gives no charset
    // name.
    default: bytes = UTF8Bytes(page); break;
    }
    AStream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// Copies linked resources into a folder beside the page, points their elements at the copies, then
// writes the page. For "out/page.html" and href "/css/a.css?v=2", the copy is
// "out/page.html.files/css_a.css" and the href becomes "page.html.files/css_a.css".
void TQzDocument::SavetoLocalFile(const plat::String& FileName, THtmlEncoding AEncoding)
{
    namespace fs = std::filesystem;
    const plat::String folder = FileName + u".files";
    const plat::String reference = FileNamePart(FileName) + u".files/";
    // Writes one resource; false when it was not written.
    const auto save = [&](TElement* E, const plat::String& Ref, int Index, const std::string& Bytes) {
        std::error_code ec;
        // The folder is made on the first resource, so a page without any gets none; an existing
        // folder is no error.
        fs::create_directories(fs::path(plat::StringToUTF8(folder)), ec);
        if (ec)
            return;
        const plat::String name = LocalCopyName(Ref, Index);
        plat::ReplaceFileBytes(folder + u"/" + name, Bytes);
        // Comes after the write, so if that throws, the element keeps its original reference. The
        // change is made in the document itself and stays after the save.
        E->SetAttr(E->Tag() == u"img" ? u"src" : u"href", reference + name);
    };
    const plat::IPtr<IQzNodeList> links = XPath(u"//link");
    for (int i = 0; i < links->GetCount(); ++i) {
        auto* link = dynamic_cast<TElement*>(links->GetNode(i));
        if (!link)
            continue;
        const plat::String href = link->GetAttribute(u"href");
        // Alternate links lead to other versions of the page, not to parts of it, and keep their
        // reference.
        if (href.empty() || StrStartsWith(link->GetAttribute(u"rel"), u"alternate"))
            continue;
        try {
            const plat::String text = GetURL(href, link);
            if (!text.empty())
                save(link, href, i, UTF8Bytes(text));
        } catch (const std::exception&) {
            // One resource that cannot be copied leaves the others.
        }
    }
    // Image bytes come only from this handler; without one, the images keep their original src.
    if (OnGetImage) {
        const plat::IPtr<IQzNodeList> images = XPath(u"//img");
        for (int i = 0; i < images->GetCount(); ++i) {
            auto* img = dynamic_cast<TElement*>(images->GetNode(i));
            if (!img)
                continue;
            const plat::String src = img->GetAttribute(u"src");
            if (src.empty() || StrStartsWith(src, u"data"))
                continue;
            try {
                const TQzBytes bytes = OnGetImage(this, src, img);
                if (!bytes.empty())
                    save(img, src, i, std::string(bytes.begin(), bytes.end()));
            } catch (const std::exception&) {
            }
        }
    }
    // Has to be last, since the page must be written with the references changed above.
    SavetoFile(FileName, AEncoding);
}

// ---------------------------------------------------------------------------
// Loading

void TQzDocument::LoadfromFile(const plat::String& FileName)
{
    const std::string bytes = FileToRawString(FileName);
    THtmlEncoding encoding = THtmlEncoding::heDefault;
    // The system's ANSI decoding applies only to bytes without a mark; encoding receives what the
    // mark says and is passed on to Parse.
    const plat::String text = DecodeByMark(bytes, encoding, [](std::string_view b) { return plat::AnsiToString(b); });
    SetCurrentFile(FileName);
    Parse(text, encoding, 0);
}

void TQzDocument::LoadfromStream(plat::TStream& AStream, THtmlEncoding AEncoding, int ACodePage)
{
    const std::string bytes = AStream.ReadAll();
    THtmlEncoding found = THtmlEncoding::heDefault;
    // AEncoding counts only when the bytes carry no mark, and heDefault then means UTF-8, unlike
    // LoadfromFile, which falls back to ANSI.
    const plat::String text = DecodeByMark(bytes, found, [&](std::string_view b) {
        switch (AEncoding) {
        case THtmlEncoding::heUTF16: return UTF16BytesToString(b, false);
        case THtmlEncoding::heANSI: return plat::AnsiToString(b);
        default: return plat::UTF8ToString(b);
        }
    });
    Parse(text, THtmlEncoding::heDefault, ACodePage);
}

// ---------------------------------------------------------------------------
// The canvas class

bool TQzDocument::ImagesLoading() const
{
    // Without a cache nothing can be loading. Empty entries are skipped, and one image in load
    // state 1 is enough for true.
    if (!ImageCache)
        return false;
    for (int i = 0; i < ImageCache->Count(); ++i)
        if (const TQzImage* image = ImageCache->Image(i); image && image->LoadState == 1)
            return true;
    return false;
}

namespace {

// Canvas is a recording canvas whose class measures with Other.
bool RecordsFor(const TQzCanvas* Canvas, TQzCanvasClass Class, TQzCanvasClass Other)
{
    // Both casts give null for a null or unrelated pointer, so a missing surface simply answers
    // false.
    const auto* ref = dynamic_cast<const TQzRefCanvasClassType*>(Class);
    return dynamic_cast<const TQzMetaCanvas*>(Canvas) && ref && ref->RefCanvas() == Other;
}

} // namespace

void TQzDocument::SetCanvasClass(TQzCanvasClass Value)
{
    if (Value == FCanvasClass)
        return;
    if (!Value)
        throw plat::Exception(u"No canvas class provided to HTML document");
    // Checked before anything is changed, so the document is still intact when this throws.
    if (BackgroundImageLoading && ImagesLoading())
        throw EHtmlParserException(u"Cannot change canvas class while loading images");
    // Created ahead of every assignment: if Create throws, the old class and surface stay in use.
    std::unique_ptr<TQzCanvas> surface = Value->Create();
    // Fonts and images can stay when one class merely records for the other, in either direction.
    // This must be worked out while FCanvasClass and Surface still hold the old values. On the
    // first call there is no old class, so everything is set up anew.
    const bool keep = FCanvasClass
        && (RecordsFor(Surface.get(), FCanvasClass, Value) || RecordsFor(surface.get(), Value, FCanvasClass));
    // The scale survives the switch; it has to be read before the old surface is replaced.
    surface->SetScaleFactor(Surface ? Surface->ScaleFactor() : 1);
    FCanvasClass = Value;
    Surface = std::move(surface);
    if (!keep) {
        ClearJointMatrices();
        // The text elements' fonts go with the collection; their handles
        // know it, and the next layout asks the new collection.
        FOwnFontCollection.reset();
        FontCollection = Value->SharedFontCollection();
        DoubleBuffered = Value->GetFlags().Contains(TQzCanvasFlag::qcfNeedBuffer);
        // The images belong to the old back end.
        ClearSharedImages();
        // The paint buffer is a bitmap of the old back end.
        B.reset();
    }
    // Needed in both cases: the new surface gets either the kept collection or the one just taken
    // from Value.
    Surface->SetFontCollection(FontCollection);
    // Another class measures text its own way.
    SetNeedRecalc(true);
    // The page's own fonts go into the new collection under the names the
    // style already uses.
    if (!keep && Styles && Styles->CustomFonts && Styles->CustomFonts->Count() > 0)
        LoadCustomFonts();
}

} // namespace qz
