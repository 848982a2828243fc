#pragma once
// The replaced elements that show a picture: the image ("img"), which shows
// an image of the document's image cache (a URL, a data URI or a named
// source), and the inline frame ("iframe"), which shows a nested document
// loaded from its URL in the image's place.
//
// The image element sizes its content from the image's natural size and the
// CSS sizes, paints the image, a placeholder frame while it is missing, the
// selection tint and the preview of an interactive resize; it turns a
// finished resize into CSS sizes or, when the sizing started with Shift
// held, into a cropped embedded PNG. An embedded image keeps its data only
// in the image object: once loaded its "src" is empty and InlinePrefix holds
// the head of the data URI; serialisation writes the full URI back for its
// duration.
//
// Ownership: the image (HI) belongs to the document's image cache; the
// frame owns its nested document.

#include <memory>

#include "htmldraw/element/element.h"
#include "qzcanvas/bitmap/bitmap.h"
#include "qzcanvas/paint/image.h"

namespace qz {

class TQzDocument;

// How deep documents shown inside documents (frames in frames, markup
// images holding images) may nest: a page that names itself stops here
// instead of recursing without end.
constexpr int QzMaxNestedDocuments = 4;

class TImageElement : public TElement {
public:
    TImageElement();
    TQzNodeClass ClassType() const override;

    // The document's image cache holds it; nil until fetched, after the URL
    // changed through the attribute pass, and once the cache let it go.
    TQzImageRef HI;

    // ---- Source ----

    const plat::String& Url() const { return FUrl; }
    // Stores the text and the "src" attribute; the image fetched stays
    // until the next attribute pass or reset.
    void SetUrl(const plat::String& Value);
    // The source is a data URI (or was one, now held by the image).
    bool Embedded() const;

    // ---- Operations of the image classes ----

    // Fetches the image (the frame: loads its document).
    virtual void LoadImage();
    // ContentWidth and ContentHeight from the image and the CSS sizes.
    virtual void CalcImageSize();
    // The frame of a missing image.
    virtual void DrawPlaceholder(const plat::TRectF& R);
    // The content painted into R (element coordinates before the pass
    // offsets).
    virtual void DrawImage(const plat::TRectF& R, const TQzDrawInfo& DI);
    // The image is there and decoded (the frame: its document exists).
    virtual bool Loaded();

    // ---- Element overrides ----

    void ParseAttribute(plat::StringView Param, plat::StringView Value) override;
    // A computed display of inline becomes inline-block.
    bool CalcStyle(TCSSStyleSheet& Styles) override;
    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
    // The picture fills the content box the layout gave: ContentWidth and
    // ContentHeight are that box (the flow pass measures no lines here).
    bool CalcLayout() override;
    void DrawInline(TFlow* Flow, const TQzDrawInfo& DI) override;
    void DrawBlock(TFlow* Flow, const TQzDrawInfo& DI) override;
    void DrawInnerElements(TFlow* Flow, const TQzDrawInfo& DI) override;
    // Paints only while the element's own painters ask for it (after the
    // content, so that the picture does not cover its border).
    void DrawBorder(const TQzDrawInfo& DI) override;
    // The size the user dragged: in crop mode (the document's
    // SizingFreeAspect, sizing begun with Shift) the image is cut to the
    // dragged rectangle and becomes an embedded PNG, else the size goes
    // into the element's own CSS and its "width" and "height". Either way
    // the user size returns to 0.
    void ApplyUserSize() override;
    void FastInnerHTML(TFastString& FS) override;
    void FastFormattedHTML(TFastString& FS, int Level, int Spaces, bool& AfterBlock) override;
    // The image occupies one character position of the document text.
    int32_t LastChar() override { return 1; }
    int32_t AbsolutePositionDelta() override { return 1; }
    plat::String RawInnerText() override { return u" "; }
    plat::TObject* InternalObject() override;
    bool IsReplacedElement() override { return true; }
    // The canvas class changed: the image is fetched again for the new one.
    void SetGeneratedImage(const plat::String& Url) override;
    TQzImage* ShownImage() const override { return HI; }
    plat::String InlinePrefix() const override { return FInlinePrefix; }
    void SetInlinePrefix(const plat::String& Value) override { FInlinePrefix = Value; }

protected:
    // Painting steps.
    // R (element coordinates) moved by the pass offsets, and the content
    // rectangle at its corner; False when that is not in view.
    bool PlaceContent(const plat::TRectF& R, const TQzDrawInfo& DI, plat::TRectF& Content);
    void DrawSizingPreview(const TQzDrawInfo& DI);
    void DrawSelectionTint(const plat::TRectF& R);
    // The first paint after an image arrived late (InnerHeight still 0):
    // a new layout and repaint.
    void ImageArrivedLate();
    // The image cut to the rectangle the user dragged, as an embedded PNG;
    // False when nothing could be cropped.
    bool CropToSizingRect();
    void ApplyCSSSize();
    // Serialisation runs with the full data URI in "src".
    template <class Fn> void WithEmbeddedSource(Fn&& Write);

    plat::String FUrl;
    plat::String FInlinePrefix;
    // DrawBorder paints only while it is set.
    bool FDrawBorder = true;
};

class TIFrameElement : public TImageElement {
public:
    TIFrameElement();
    ~TIFrameElement() override;
    TQzNodeClass ClassType() const override;

    // The nested document, loaded on the first ask (or paint) after the URL
    // changed; nil while no URL gave content.
    TQzDocument* NestedDocument()
    {
        LoadImage();
        return FDocument.get();
    }

    void LoadImage() override;
    // The framed page never sizes the frame, so layout leaves it unloaded:
    // a page whose frames are out of view or hidden pays nothing for them.
    bool HasIntrinsicSize(int& Width, int& Height, bool& HasRatio) override;
    void CalcImageSize() override;
    void DrawImage(const plat::TRectF& R, const TQzDrawInfo& DI) override;
    bool Loaded() override { return FDocument != nullptr; }

private:
    void DrawFramePlaceholder(const plat::TRectF& R);
    void DrawNestedDocument(const plat::TRectF& R, const TQzDrawInfo& DI);
    std::unique_ptr<TQzDocument> FDocument;
    // The URL the nested document was loaded from: layout asks for the
    // document on every pass, and it is loaded again only for a new URL.
    plat::String FLoadedUrl;
    // The picture the framed page is painted into, kept between paints.
    std::unique_ptr<TQzBitmap> FFrameBuffer;
};

// How many documents hold Doc (0 for a top-level document).
int NestingDepth(const TQzDocument* Doc);

// Counts, for the thread, the documents being rendered inside others right
// now (frames painting their document, markup images rendering theirs):
// those nest through layout and paint rather than through ParentDocument.
class TNestedRendering {
public:
    TNestedRendering();
    ~TNestedRendering();
    TNestedRendering(const TNestedRendering&) = delete;
    TNestedRendering& operator=(const TNestedRendering&) = delete;
    static int Depth();
};

} // namespace qz
