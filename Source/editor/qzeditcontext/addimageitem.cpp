/*
 * Renders the insert-image button and handles its click, which opens one dialog for two jobs. With
 * an image at the caret, the dialog is filled from it and the answers are written back to that
 * element; otherwise they give a new image at the caret or a background on an enclosing element.
 * Where an element is altered here, reading and checking come first, then DocChanged, then the
 * change and a Refresh, so a failure leaves the document as it was.
 */
#include "qzeditcontext/addimageitem.h"

#include "QzAddImage/addimageform.h"
#include "htmlcss/style/elementstyle.h"
#include "htmldraw/replaced/imageelement.h"
#include "htmledit/htmleditor.h"
#include "htmlpars/text/escaping.h"
#include "platform/core/streams.h"
#include "qzeditcontext/contextpanel.h"
#include "qzutils/base64.h"

namespace qz {

namespace {

bool StartsNoCase(const plat::String& S, plat::StringView Prefix)
{
    // Prefix must already be in lower case, as only S is lowered. An S shorter than Prefix yields
    // a shorter string and so false.
    return plat::LowerCase(S.substr(0, Prefix.size())) == Prefix;
}

// The picture of a file: its bytes and their format ("png", "jpeg", ...).
std::vector<uint8_t> ReadPicture(const plat::String& FileName, plat::String& Format)
{
    plat::TMemoryStream m;
    m.LoadFromFile(FileName);
    // The format is taken from the bytes, not from the file name's extension; an empty one means
    // the content is not a picture that can be used.
    Format = ImageFormatOf(m.Bytes());
    if (Format.empty())
        throw EHtmlEditorException(u"Not a picture a page can show: " + FileName);
    return m.Bytes();
}

plat::String Align(const TAddImageForm& F)
{
    return F.AlignLeft.Checked() ? u"left" : F.AlignRight.Checked() ? u"right" : u"";
}

void CheckAddress(const plat::String& Url)
{
    if (IsScriptAddress(Url))
        throw EHtmlEditorException(u"The picture's address runs script: " + Url);
}

} // namespace

plat::String TQzEditContextAddImage::Render()
{
    Id = u"addimage";
    return u"<div id=\"addimage\" class=\"ecbutton fade\" title=\"" + EscapeAttributeValue(Localize(u"Insert image"))
        + u"\" width=\"18px\"><svg viewBox=\"60 80 190 200\" width=\"18\" height=\"18\">"
          u"<path style=\"fill:appworkspace;\" d=\"M64 84h182v192H64z M80 100v128l50-60 40 44 26-26 34 42V100z\"/>"
          u"<circle style=\"fill:#FFC107;\" cx=\"192\" cy=\"106.667\" r=\"30\"/></svg></div>";
}

void TQzEditContextAddImage::OnClick(TElement*, plat::TMouseButton, plat::TShiftState)
{
    THtmlEditor& ed = Editor();
    TElement* cur = ed.Current();
    if (!cur)
        return;
    TAddImageForm f(Owner().Host());
    f.Form.Localize([this](const plat::String& Key) { return Localize(Key); });

    if (auto* img = dynamic_cast<TImageElement*>(cur)) {
        // An embedded picture may hold its bytes with the "src" emptied.
        const plat::String url = img->HasAttribute(u"src") && !img->GetAttribute(u"src").empty()
            ? img->GetAttribute(u"src")
            : img->Url();
        // Disabled fields are passed over when the answers are read, so src stays empty and an
        // embedded picture keeps its data.
        if (img->Embedded() || url.starts_with(u"data:")) {
            f.FileNameEdit.SetEnabled(false);
            f.URLEdit.SetEnabled(false);
            f.EmbedBox.SetChecked(true);
        } else
            f.URLEdit.SetText(url);
        if (TBaseElementStyle* s = img->BaseStyle()) {
            if (s->Float() == fLeft)
                f.AlignLeft.SetChecked(true);
            else if (s->Float() == fRight)
                f.AlignRight.SetChecked(true);
            if (TMeasure w = s->Width(); !w.GetAuto())
                f.WidthEdit.SetValue(w.AsIntPixels());
            if (TMeasure h = s->Height(); !h.GetAuto())
                f.HeightEdit.SetValue(h.AsIntPixels());
        }
        if (f.ShowModal() != mrOk)
            return;
        plat::String src;
        // A file name wins over an address when both are filled in.
        if (f.FileNameEdit.Enabled() && !f.FileNameEdit.Text().empty())
            src = f.FileNameEdit.Text();
        else if (f.URLEdit.Enabled() && !f.URLEdit.Text().empty())
            src = f.URLEdit.Text();
        CheckAddress(src);
        ed.DocChanged(img, eopOther, true);
        // A float of the picture's own style would outweigh the chosen
        // alignment (the dialog showed it as that alignment).
        img->ClearCSS(u"float", true);
        img->SetAttribute(u"align", Align(f));
        if (!src.empty())
            img->SetAttribute(u"src", src);
        // Zero means that no width was given, and the present declaration is then left in place.
        // The height works alike.
        if (const int w = f.WidthEdit.Value())
            img->AddCSS(u"width: " + plat::IntToStr(w) + u"px;", true, 0);
        if (const int h = f.HeightEdit.Value())
            img->AddCSS(u"height: " + plat::IntToStr(h) + u"px;", true, 0);
        ed.Refresh(true);
        return;
    }

    auto* block = static_cast<TElement*>(cur->NearestBlockParent());
    std::vector<plat::String> tags;
    // The list runs from the nearest block outwards and stops before html, so an item's index is
    // the number of steps up to its element.
    for (TElement* e = block; e && e->Tag() != u"html"; e = e->Parent())
        tags.push_back(e->Tag());
    f.ElementCombo.SetItems(tags);
    f.ElementCombo.SetItemIndex(0);
    if (f.ShowModal() != mrOk)
        return;
    const plat::String file = f.FileNameEdit.Text();
    const bool background = f.AlignBackground.Checked(), embed = f.EmbedBox.Checked();
    plat::String path;
    if (!file.empty()) {
        // A picture held as bytes needs no address, so this way ends before a path is built and
        // checked.
        if (embed && !background) {
            plat::String format;
            const std::vector<uint8_t> bytes = ReadPicture(file, format);
            ed.AddImageAtCursor(bytes, {}, format, {});
            return;
        }
        path = file;
        for (char16_t& c : path)
            if (c == u'\\')
                c = u'/';
        if (!StartsNoCase(path, u"file://"))
            path = u"file://" + path;
    } else {
        path = f.URLEdit.Text();
        if (!StartsNoCase(path, u"http://") && !StartsNoCase(path, u"https://"))
            path = u"http://" + path;
    }
    CheckAddress(path);
    if (background) {
        TElement* target = block;
        // With a p inside a div inside body, index 0 stays on the p and index 2 climbs twice, to
        // body.
        for (int i = 0; i < f.ElementCombo.ItemIndex() && target && target->Parent(); ++i)
            target = target->Parent();
        if (!target)
            return;
        if (embed) {
            plat::String format;
            const std::vector<uint8_t> bytes = ReadPicture(file, format);
            ed.DocChanged(target, eopOther, true);
            target->SetAttribute(u"background", u"data:image/" + format + u";base64," + BytesToBase64(bytes));
        } else {
            ed.DocChanged(target, eopOther, true);
            // The path stands in a quoted CSS string, where an unescaped quote in a file name
            // would end it early.
            target->AddCSS(u"background-image: url('" + EscapeCSSText(path) + u"');", true, 0);
        }
        ed.Refresh(true);
        return;
    }
    // Reached with a linked file or an address; an embedded file and a background have returned
    // above.
    ed.AddImageAtCursor(path, f.WidthEdit.Value(), f.HeightEdit.Value(), Align(f));
}

} // namespace qz
