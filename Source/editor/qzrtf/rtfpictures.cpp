// Pictures, shapes and the page background.

#include <algorithm>

#include "htmlpars/text/colors.h"
#include "platform/core/exceptions.h"
#include "qzcanvas/bitmap/bmpfile.h"
#include "qzrtf/rtfparser.h"
#include "qzutils/base64.h"

namespace qz {

using plat::String;
using plat::StringView;

// Reads picture and shape groups from the token stream into a TRTFPicture and turns the result
// into an img element. ReadPicture drives this: the group readers gather bytes, sizes and
// position, then the bytes become a data URL or an entry in Pictures. The group readers start
// after the group's first word and read through its closing brace. ReadPictGroup,
// ReadShapeInstance and ReadPicture finish with GroupEnd, so a state must have been pushed for
// their group, while ReadShapeProperty and SkipRaw leave the state stack alone. FShapeProps
// carries shape properties from ReadShapeProperty to ReadBackground, which takes the page colour
// from them.
struct TRTFPicture {
    std::vector<uint8_t> Bytes;
    String Ext = u".bmp";
    // The goal sizes are twips; dividing by 15 gives pixels, so 2880 becomes 192. As 64-bit values
    // they can be multiplied by a 32-bit scale without overflow.
    int64_t picw = 0, pich = 0, picwgoal = 0, pichgoal = 0, picscalex = 0, picscaley = 0;
    // The shape's edges in twips, where -1 marks an edge that was not given.
    int64_t shpleft = -1, shptop = -1, shpright = -1, shpbottom = -1;
    int32_t MappingMode = 1;
    bool Behind = false;
    // Set when the data begins with the bitmap's own header, so that ReadPictGroup has to put a
    // file header before it.
    bool DibHeader = false;
    bool HeaderWritten = false;
};

namespace {

// The value of one hex digit in either case, or -1 for another character, which lets the reader
// step over spaces inside the data.
int Hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Overwrites four bytes that must already exist, lowest byte first; the vector is not grown.
void PutLE32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The media type the bytes themselves show; empty for what no image
// loader here decodes (metafiles, device-independent bitmaps) or what is
// no picture at all.
StringView MediaType(const std::vector<uint8_t>& b)
{
    // Just the leading signature is compared, so a picture cut off later still gets its type.
    static constexpr uint8_t kPng[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (b.size() >= 8 && std::equal(kPng, kPng + 8, b.begin()))
        return u"image/png";
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return u"image/jpeg";
    if (b.size() >= 6 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8' && (b[4] == '7' || b[4] == '9')
        && b[5] == 'a')
        return u"image/gif";
    return {};
}

// Needs four bytes from the given position on; RowsOffset tests the size before each call.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Where the rows of a bitmap file start: after the file header, the
// bitmap's own header, its colour masks and its palette.
uint32_t RowsOffset(const std::vector<uint8_t>& b)
{
    constexpr uint32_t file = 14;
    if (b.size() < file + 4)
        return file;
    const uint32_t header = LE32(b, file);
    // The old 12-byte header has palette entries of three bytes: with 8 bits per pixel the rows
    // start at 14 + 12 + 3 * 256 = 794.
    if (header == 12)
        return b.size() >= file + 12 ? file + 12 + (b[file + 10] <= 8 ? 3u << b[file + 10] : 0) : file + 12;
    // Without a full 40-byte header the palette fields cannot be read, so the offset is just the
    // two headers.
    if (header < 40 || b.size() < file + 40)
        return file + header;
    const uint32_t bits = uint32_t(b[file + 14] | b[file + 15] << 8);
    const uint32_t compression = LE32(b, file + 16), used = LE32(b, file + 32);
    uint32_t offset = file + header;
    // Compression 3 puts three 4-byte colour masks after a 40-byte header; longer headers hold the
    // masks themselves.
    if (header == 40 && compression == 3)
        offset += 12;
    // Palette entries take four bytes, and a count of zero or one too large for the depth means a
    // full palette. With 8 bits and a count of 0 the rows start at 14 + 40 + 1024 = 1078; with a
    // count of 16, at 118.
    if (bits <= 8)
        offset += 4 * (used != 0 && used <= (1u << bits) ? used : 1u << bits);
    return offset;
}

// Skips the rest of a group whose "{" was read, pushing no state.
template <class F> void SkipRaw(F&& next, const TRTFToken& tok, int depth = 1)
{
    while (depth > 0 && next())
        depth += tok.CType == TRTFTokenType::rtGroupStart ? 1 : tok.CType == TRTFTokenType::rtGroupEnd ? -1 : 0;
}

} // namespace

void TRTFParser::ReadPictGroup(TRTFPicture& P)
{
    auto next = [this] { return Next(); };
    while (Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupStart) {
            // Nested groups can hold hex digits of their own, such as a picture's identifier,
            // which would otherwise end up among the picture's bytes.
            SkipRaw(next, Tok());
            continue;
        }
        if (t.CType == TT::rtGroupEnd)
            break;
        if (t.CType == TT::rtString) {
            // Runs before the first digits are stored, and the flag keeps later strings of the
            // same picture from adding a second header.
            if (P.DibHeader && !P.HeaderWritten) {
                // "BM", the file size (set below), two reserved words, the
                // offset of the data.
                const uint8_t header[14] = { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0 };
                P.Bytes.insert(P.Bytes.begin(), header, header + 14);
                P.HeaderWritten = true;
            }
            // Two digits make one byte, the first being the high half: "4a" gives 4 * 16 + 10 =
            // 74. Characters between them that are no digits do not break the pair.
            int high = -1;
            for (char c : t.Name) {
                const int h = Hex(c);
                if (h < 0)
                    continue;
                if (high < 0)
                    high = h;
                else {
                    P.Bytes.push_back(uint8_t(high * 16 + h));
                    high = -1;
                }
            }
            continue;
        }
        if (t.CType != TT::rtControlword)
            continue;
        const std::string_view w = t.Name;
        const int32_t n = t.Param;
        if (w == "bin") {
            // The parameter is the length of the raw data. It has to be taken from the tokenizer
            // as bytes, because braces and backslashes in it are not RTF.
            const std::string_view data = FTok.ReadBinary(n);
            P.Bytes.assign(data.begin(), data.end());
            P.HeaderWritten = false;
        } else if (w == "picwgoal")
            P.picwgoal = n;
        else if (w == "pichgoal")
            P.pichgoal = n;
        else if (w == "picw")
            P.picw = n;
        else if (w == "pich")
            P.pich = n;
        else if (w == "picscalex")
            P.picscalex = n;
        else if (w == "picscaley")
            P.picscaley = n;
        else if (w == "emfblip")
            P.Ext = u".emf";
        else if (w == "pngblip")
            P.Ext = u".png";
        else if (w == "jpegblip")
            P.Ext = u".jpg";
        else if (w == "dibitmap") {
            P.Ext = u".bmp";
            P.DibHeader = n == 0;
        } else if (w == "wbitmap")
            P.Ext = u".bmp";
        else if (w == "wmetafile") {
            P.Ext = u".wmf";
            P.MappingMode = n;
        }
    }
    // The size and offset can be filled in only now, when the last byte has been read.
    if (P.HeaderWritten && P.Bytes.size() >= 14) {
        PutLE32(P.Bytes, 2, uint32_t(P.Bytes.size()));
        // The rows follow the bitmap's header and palette, not the file
        // header: an offset of 14 would read the header as pixels.
        PutLE32(P.Bytes, 10, RowsOffset(P.Bytes));
    }
    // Closes the state pushed for this group. The loop also ends here when the tokens run out
    // early.
    GroupEnd();
}

// Reads one name and value pair into FShapeProps: {\sp{\sn fillColor}{\sv 255}} stores "255" under
// "fillColor". The outer depth counts the property's own braces, and the name and value may come
// in either order.
void TRTFParser::ReadShapeProperty(TRTFPicture& P)
{
    auto next = [this] { return Next(); };
    String name, value;
    for (int depth = 1; depth > 0 && Next();) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupEnd) {
            --depth;
            continue;
        }
        if (t.CType != TT::rtGroupStart)
            continue;
        if (!Next())
            break;
        // The "\*" mark may stand before a group's word, so it is stepped over to reach the word
        // itself.
        if (Tok().CType == TT::rtControlSymbol && Tok().Name == "*" && !Next())
            break;
        // Both answers are kept before reading on, because Tok() refers to the tokenizer's current
        // token, which changes with each Next().
        const bool isName = Tok().IsWord("sn");
        const bool isValue = Tok().IsWord("sv");
        if (!isName && !isValue) {
            // One token after the brace has been read already, and it may be a brace too: "{}"
            // leaves nothing to skip, "{{" leaves two groups open, and any other token leaves one.
            SkipRaw(next, Tok(), Tok().CType == TT::rtGroupEnd ? 0 : Tok().CType == TT::rtGroupStart ? 2 : 1);
            continue;
        }
        String text;
        bool firstWord = false;
        for (int d = 1; d > 0 && Next();) {
            const TRTFToken& u = Tok();
            if (u.CType == TT::rtGroupEnd)
                --d;
            else if (u.CType == TT::rtGroupStart) {
                // A nested group: its first word is the value, and a
                // picture is read as the shape's picture.
                if (!Next())
                    break;
                if (Tok().CType == TT::rtControlSymbol && Tok().Name == "*" && !Next())
                    break;
                if (Tok().IsWord("pict")) {
                    // The nested word replaces text gathered so far, and firstWord then keeps
                    // later text and words from changing the value.
                    if (!firstWord && isValue) {
                        text = u"pict";
                        firstWord = true;
                    }
                    // ReadPictGroup ends with GroupEnd, so this group needs a state of its own to
                    // close.
                    PushState("pict");
                    ReadPictGroup(P);
                } else {
                    if (!firstWord && isValue && Tok().CType == TT::rtControlword) {
                        text.assign(Tok().Name.begin(), Tok().Name.end());
                        firstWord = true;
                    }
                    SkipRaw(next, Tok(), Tok().CType == TT::rtGroupEnd ? 0 : Tok().CType == TT::rtGroupStart ? 2 : 1);
                }
            } else if (u.IsText() && !firstWord)
                FTok.AppendText(text, u, FState->CodePage);
        }
        // Trims the text, because names and values are compared exactly below; text of nothing but
        // blanks becomes empty.
        const size_t b = text.find_first_not_of(u" \t\r\n");
        const size_t e = text.find_last_not_of(u" \t\r\n");
        text = b == String::npos ? String() : text.substr(b, e - b + 1);
        (isName ? name : value) = std::move(text);
    }
    if (!name.empty())
        FShapeProps.SetValue(name, value);
    // ReadPicture later writes such a picture to FBottomHTML instead of into the paragraph.
    if (name == u"fBehindDocument" && value == u"1")
        P.Behind = true;
}

// Takes the shape's edges from its control words and its properties from the "sp" groups; other
// groups are skipped whole, with their text.
void TRTFParser::ReadShapeInstance(TRTFPicture& P)
{
    auto next = [this] { return Next(); };
    while (Next()) {
        const TRTFToken& t = Tok();
        if (t.CType == TT::rtGroupEnd)
            break;
        if (t.CType == TT::rtGroupStart) {
            if (!Next())
                break;
            if (Tok().CType == TT::rtControlSymbol && Tok().Name == "*" && !Next())
                break;
            if (Tok().IsWord("sp"))
                ReadShapeProperty(P);
            else
                SkipRaw(next, Tok(), Tok().CType == TT::rtGroupEnd ? 0 : Tok().CType == TT::rtGroupStart ? 2 : 1);
            continue;
        }
        if (t.CType != TT::rtControlword)
            continue;
        if (t.Name == "shpleft")
            P.shpleft = t.Param;
        else if (t.Name == "shptop")
            P.shptop = t.Param;
        else if (t.Name == "shpright")
            P.shpright = t.Param;
        else if (t.Name == "shpbottom")
            P.shpbottom = t.Param;
    }
    GroupEnd();
}

// Needs ImageConverter to be set. P.Bytes is replaced only on success, so after an empty result
// the note still reports the size of the original data.
plat::String TRTFParser::ConvertPicture(TRTFPicture& P)
{
    // Twips to pixels; ReadPicture has already applied the scaling to these sizes.
    const int32_t w = int32_t(P.picwgoal / 15), h = int32_t(P.pichgoal / 15);
    if (P.Ext == u".emf" || P.Ext == u".wmf") {
        const String svg = P.Ext == u".emf" ? ImageConverter->EMFtoSVG(nullptr, P.Bytes, w, h, {}, false)
                                            : ImageConverter->WMZtoSVG(nullptr, P.Bytes, w, h, {});
        if (svg.empty())
            return {};
        // The SVG text is stored as UTF-8 bytes, so the caller encodes it as base64 like any other
        // picture.
        const std::string text = plat::StringToUTF8(svg);
        P.Bytes.assign(text.begin(), text.end());
        return u"image/svg+xml";
    }
    // Whatever is not marked as a metafile must begin as a bitmap file; other data gives an empty
    // type and is left out.
    if (P.Bytes.size() < 2 || P.Bytes[0] != 'B' || P.Bytes[1] != 'M')
        return {};
    TQzBitmapData bitmap = ReadBMPFile(P.Bytes);
    TQzBytes png;
    if (!ImageConverter->EncodePNG(bitmap, png))
        return {};
    P.Bytes = std::move(png);
    return u"image/png";
}

// Returns the img element for the paragraph. The result is empty when there is no data, when
// images are not loaded, when no type a browser shows was found, or when the picture lies behind
// the text.
plat::String TRTFParser::ReadPicture(std::string_view GroupName)
{
    auto next = [this] { return Next(); };
    TRTFPicture p;
    // Properties of an earlier shape must not stay, or ReadBackground could find a colour that
    // belongs to another shape.
    FShapeProps.Clear();
    if (GroupName == "pict")
        ReadPictGroup(p);
    else {
        while (Next()) {
            const TRTFToken& t = Tok();
            if (t.CType == TT::rtGroupEnd)
                break;
            if (t.CType != TT::rtGroupStart)
                continue;
            if (!Next())
                break;
            if (Tok().CType == TT::rtControlSymbol && Tok().Name == "*" && !Next())
                break;
            if (Tok().IsWord("shpinst")) {
                PushState("shpinst");
                ReadShapeInstance(p);
            } else if (Tok().IsWord("pict")) {
                PushState("pict");
                ReadPictGroup(p);
            } else
                SkipRaw(next, Tok(), Tok().CType == TT::rtGroupEnd ? 0 : Tok().CType == TT::rtGroupStart ? 2 : 1);
        }
        GroupEnd();
    }

    if (p.Bytes.empty())
        return {};
    // Counted before the LoadImages test, so the number given in the notes does not depend on that
    // setting. Groups without data are not counted.
    ++FImageIndex;
    // Scales are percentages and 0 means none was given: a goal of 3000 at 50 becomes 1500.
    if (p.picscalex != 0) {
        p.picwgoal = p.picwgoal * p.picscalex / 100;
        p.picw = p.picw * p.picscalex / 100;
    }
    if (p.picscaley != 0) {
        p.pichgoal = p.pichgoal * p.picscaley / 100;
        p.pich = p.pich * p.picscaley / 100;
    }
    // Done after the scaling, since the goal taken over here is already scaled and must not be
    // scaled twice.
    if (p.picw == 0)
        p.picw = p.picwgoal;
    if (p.pich == 0)
        p.pich = p.pichgoal;
    // Without a goal the shape's edges give the size: 1000 to 4000 is 3000 twips, or 200 pixels.
    // This follows the scaling, so the shape's size is used as it stands.
    if (p.picwgoal == 0 && p.shpright != -1 && p.shpleft != -1)
        p.picwgoal = p.shpright - p.shpleft;
    if (p.pichgoal == 0 && p.shpbottom != -1 && p.shptop != -1)
        p.pichgoal = p.shpbottom - p.shptop;

    if (!LoadImages)
        return {};
    // Runs before the type is determined, so bytes and an extension replaced by the handler are
    // what the steps below work on.
    if (OnPrepareImage)
        OnPrepareImage(*this, p.Bytes, p.Ext, int(p.picw), int(p.pich), p.MappingMode);

    String src;
    if (EmbedImages) {
        // Only bytes that are a picture a browser shows become a data URL:
        // metafiles and bitmaps as the converter's SVG and PNG; the rest
        // (those without a converter, damaged data) stays out and is named
        // in the notes.
        String type(MediaType(p.Bytes));
        String why = u"its format cannot be shown";
        // Bytes already recognised are embedded unchanged. A platform exception from the converter
        // costs just this picture: its message goes into the note and the document is read on.
        if (type.empty() && ImageConverter)
            try {
                type = ConvertPicture(p);
            } catch (const plat::Exception& e) {
                why = e.Message();
            }
        if (type.empty()) {
            FNotes.push_back(u"Picture " + plat::IntToStr(FImageIndex) + u" (" + p.Ext + u", "
                + plat::IntToStr(int64_t(p.Bytes.size())) + u" bytes) was left out: " + why);
            return {};
        }
        src = u"data:" + type + u";base64," + FastBase64Encode(p.Bytes);
    } else {
        // The bytes are kept as they are, with no check of their type and no conversion. The
        // address ends in the entry's index in Pictures, which can differ from FImageIndex.
        Pictures.push_back(std::move(p.Bytes));
        src = ImageURL + plat::IntToStr(int64_t(Pictures.size() - 1));
    }
    String img = u"<img src=\"" + src + u"\"";
    if (EmbedImages)
        img += u" ";
    // Both sizes must be known; with one missing, neither attribute is written.
    if (p.picwgoal != 0 && p.pichgoal != 0)
        img += u" width=\"" + plat::IntToStr(p.picwgoal / 15) + u"\" height=\"" + plat::IntToStr(p.pichgoal / 15) + u"\"";
    if (p.shpleft != -1 && p.shptop != -1)
        img += u" style=\"position: absolute; left: " + plat::IntToStr((p.shpleft - p.picwgoal / 2) / 15)
            + u"px; top: " + plat::IntToStr((p.shptop - p.pichgoal / 2) / 15) + u"px;\"";
    img += u"/>";
    // Returns before FParaHasText is set, so a picture behind the text does not make the paragraph
    // count as filled.
    if (p.Behind) {
        FBottomHTML += img;
        return {};
    }
    // Marks a paragraph that holds nothing but this picture as having content.
    FParaHasText = true;
    return img;
}

// Expects one nested shape group after the opening word and uses its fill colour. Another group in
// its place is skipped, and any other token ends the whole background group.
void TRTFParser::ReadBackground()
{
    if (!Next())
        return;
    if (Tok().CType != TT::rtGroupStart) {
        if (Tok().CType == TT::rtGroupEnd)
            GroupEnd();
        else
            SkipGroup();
        return;
    }
    if (!Next())
        return;
    // The state is pushed before the word is tested, because each path below closes this nested
    // group.
    PushState(Tok().CType == TT::rtControlword ? Tok().Name : std::string_view());
    if (!Tok().IsWord("shp")) {
        if (Tok().CType == TT::rtGroupEnd)
            GroupEnd();
        else
            SkipGroup();
        return;
    }
    // The returned element is dropped; the call is made for the properties it leaves in
    // FShapeProps. A picture marked as behind the text still reaches FBottomHTML.
    ReadPicture("shp");
    int i;
    if (FShapeProps.Find(u"fillColor", i)) {
        int64_t v = 0;
        // A value that is no number leaves the page without a background.
        if (plat::TryStrToInt64(FShapeProps.Items[size_t(i)].Value, v)) {
            // The value holds red in its lowest byte, while the HTML colour wants it highest, so
            // red and blue change places: 255 becomes 0xFFFF0000, red, and 16711680 becomes
            // 0xFF0000FF, blue.
            const uint32_t c = uint32_t(v);
            FBodyBackground = ARGBToHTMLColor(
                0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
        } else
            FNotes.push_back(u"The page background \"" + FShapeProps.Items[size_t(i)].Value + u"\" is no colour");
    }
}

} // namespace qz
