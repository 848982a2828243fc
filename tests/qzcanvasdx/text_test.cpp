// Fonts, font collections and text of the default canvas.

#include <functional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "dxtest.h"
#include "platform/core/streams.h"

namespace qz::test {
namespace {

TEST(DXFonts, FamilyWordsSetWeightAndStretch)
{
    struct {
        const char16_t* Family;
        int32_t Weight; // of the style
        const char16_t* Name;
        int32_t WantWeight, WantStretch;
    } cases[] = {
        { u"Arial Black", 400, u"Arial", 900, DXStretchNormal },
        { u"Arial Black", 700, u"Arial", 900, DXStretchNormal }, // the word wins over bold
        { u"Segoe UI Light", 400, u"Segoe UI", 300, DXStretchNormal },
        { u"Arial Narrow", 700, u"Arial", 700, DXStretchUltraCondensed },
        { u"Foo extrabold", 400, u"Foo", 800, DXStretchNormal },
        { u"Arial", 400, u"Arial", 400, DXStretchNormal },
        { u"BOLD", 400, u"BOLD", 400, DXStretchNormal }, // only a trailing word after a name
    };
    for (const auto& c : cases) {
        const TDXFamilyName d = DecodeDXFamily(c.Family, c.Weight);
        EXPECT_EQ(d.Name, c.Name) << plat::StringToUTF8(c.Family);
        EXPECT_EQ(d.Weight, c.WantWeight) << plat::StringToUTF8(c.Family);
        EXPECT_EQ(d.Stretch, c.WantStretch) << plat::StringToUTF8(c.Family);
    }
    TQzFont* helvetica = DXClass()->SharedFontCollection()->GetFont(u"Helvetica", 16, {});
    EXPECT_EQ(helvetica->RealName, u"Arial");
}

std::string FileBytes(const std::string& path)
{
    plat::TFileStream f(plat::UTF8ToString(path), plat::fmOpenRead);
    return f.ReadAll();
}

TEST(DXFonts, OwnThenSharedThenSystem)
{
    const std::string box = FileBytes(TestDataFolder() + "/fonts/QzBox.ttf");
    auto* shared = static_cast<TQzDXFontCollection*>(DXClass()->SharedFontCollection());
    auto doc = DXClass()->CreateFontCollection();
    auto* own = static_cast<TQzDXFontCollection*>(doc.get());
    plat::TMemoryStream a(box), b(box), c(box);
    own->AddFontStream(u"Doc Font", a);
    own->AddFontStream(u"doc font", b); // the same bytes and name: nothing new
    EXPECT_EQ(own->CustomFonts.Count(), 1);
    own->AddFontStream(u"Other Name", c); // another name of the same bytes
    EXPECT_EQ(own->CustomFonts.Count(), 2);

    // A shared font of the same family is hidden by the document's own.
    const plat::TFontHandle sans = plat::TFontService::Default().Resolve(u"DejaVu Sans");
    plat::TMemoryStream d(FileBytes(plat::StringToUTF8(sans->FileName())));
    shared->AddFontStream(u"Doc Font", d);
    auto* mine = static_cast<TQzFontDX*>(own->GetFont(u"Doc Font", 20, {}));
    EXPECT_EQ(mine->Source, TQzFontDX::TSource::Own);
    EXPECT_EQ(mine->Face()->UnitsPerEm(), 1000); // the box font's
    auto other = DXClass()->CreateFontCollection();
    auto* theirs = static_cast<TQzFontDX*>(other->GetFont(u"Doc Font", 20, {}));
    EXPECT_EQ(theirs->Source, TQzFontDX::TSource::Shared);
    EXPECT_EQ(theirs->Face()->UnitsPerEm(), sans->UnitsPerEm());
    auto* system = static_cast<TQzFontDX*>(other->GetFont(u"DejaVu Serif", 20, {}));
    EXPECT_EQ(system->Source, TQzFontDX::TSource::System);
}

// A font added to the shared collection after a document's own collection
// made a font of that family from a fallback face: the document's next
// request gets the added face, and what held the fallback font sees it go.
TEST(DXFonts, AFamilyAddedToTheSharedCollectionReplacesAFallback)
{
    auto doc = DXClass()->CreateFontCollection();
    const TQzFontRef fallback = doc->GetFont(u"QzLateShared", 20, {});
    ASSERT_TRUE(fallback);
    EXPECT_EQ(static_cast<TQzFontDX*>(fallback.Get())->Source, TQzFontDX::TSource::System);
    const float fallbackWidth = DXClass()->MeasureString(u"abc", fallback, {}, 1, 1, -1);
    plat::TMemoryStream box(FileBytes(TestDataFolder() + "/fonts/QzBox.ttf"));
    DXClass()->SharedFontCollection()->AddFontStream(u"QzLateShared", box);
    auto* added = static_cast<TQzFontDX*>(doc->GetFont(u"QzLateShared", 20, {}));
    EXPECT_EQ(fallback.Get(), nullptr);
    EXPECT_EQ(added->Source, TQzFontDX::TSource::Shared);
    // Every glyph of the box font is one em wide.
    EXPECT_FLOAT_EQ(DXClass()->MeasureString(u"abc", added, {}, 1, 1, -1), 60);
    EXPECT_NE(fallbackWidth, 60);
}

TEST(DXText, MeasuresEdgeCases)
{
    TQzFont* box = BoxFont(20);
    TQzTextStyle plain;
    TQzTextStyle spaced;
    spaced.LetterSpacing = 2;
    struct {
        const char16_t* Text;
        int32_t First, Length;
        const TQzTextStyle* Style;
        float Want;
    } cases[] = {
        { u"abc", 1, -1, &plain, 60 },
        { u"ab  ", 1, -1, &plain, 80 }, // trailing blanks count
        { u"a\rb", 1, -1, &plain, 60 }, // CR measured as a space
        { u"abcd", 2, 2, &plain, 40 },
        { u"abcd", 3, 10, &plain, 40 },
        { u"abc", 1, -1, &spaced, 66 }, // letter spacing after every character
        { u"abc", 4, -1, &plain, 0 },
        { u"", 1, -1, &plain, 0 },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(DXClass()->MeasureString(c.Text, box, *c.Style, 1, c.First, c.Length), c.Want)
            << plat::StringToUTF8(c.Text);
    EXPECT_FLOAT_EQ(box->Ascent, 16);
    EXPECT_FLOAT_EQ(box->Descent, 4);
    EXPECT_FLOAT_EQ(box->SpaceWidth, 20);

    // A line feed is a space too, not the missing-glyph box the font has
    // for it (every glyph of the box font is as wide, so a real font).
    TQzFont* sans = DXClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", 20, {});
    EXPECT_FLOAT_EQ(DXClass()->MeasureString(u"a\nb", sans, plain, 1, 1, -1),
        DXClass()->MeasureString(u"a b", sans, plain, 1, 1, -1));

    // Italic Times shapes every straight double quote as an opening one.
    TQzFont* times = DXClass()->SharedFontCollection()->GetFont(u"Times New Roman", 20, { TQzFontStyle::qfsItalic });
    EXPECT_FLOAT_EQ(DXClass()->MeasureString(u"\"a\"", times, plain, 1, 1, -1),
        DXClass()->MeasureString(u"\u201Ca\u201C", times, plain, 1, 1, -1));
}

// The box around the pixels that are not white.
plat::TRect Ink(const plat::TBitmap32& b)
{
    plat::TRect r(b.Width(), b.Height(), -1, -1);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != 0xFFFFFFFFu) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r;
}

TEST(DXText, InkStaysInTheMeasuredBox)
{
    TQzTextStyle style;
    style.Color = 0xFF000000u;
    {
        TBitmapScene s(120, 40);
        s.Canvas->DrawString(u"abc", plat::TRectF(10, 5, 100, 30), BoxFont(20), style, 1, -1);
        EXPECT_EQ(Ink(s.End()), plat::TRect(10, 5, 70, 25));
    }
    TQzFont* sans = DXClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {});
    for (const char16_t* text : { u"Hamburgefonstiv", u"office W.", u"AVAWAY fiffl" }) {
        TBitmapScene s(300, 40);
        const float w = DXClass()->MeasureString(text, sans, style, 1, 1, -1);
        s.Canvas->DrawString(text, plat::TRectF(10, 5, 10 + w, 30), sans, style, 1, -1);
        const plat::TRect ink = Ink(s.End());
        EXPECT_GE(ink.Left, 9) << plat::StringToUTF8(text);
        EXPECT_LE(ink.Right, int(std::ceil(10 + w)) + 1) << plat::StringToUTF8(text);
        EXPECT_GE(ink.Top, int(std::floor(5 + sans->Ascent - 16 * 1.0f)) - 1);
        EXPECT_LE(ink.Bottom, int(std::ceil(5 + sans->Ascent + sans->Descent)));
    }
}

// Liberation Sans has no ▸ or ▾: they come from DejaVu Sans, measured and
// drawn as that font draws them, never as the missing-glyph box.
TEST(DXText, CharactersTheFontLacksComeFromAFontThatHasThem)
{
    TQzTextStyle style;
    style.Color = 0xFF000000u;
    TQzFont* liberation = DXClass()->SharedFontCollection()->GetFont(u"Liberation Sans", 40, {});
    TQzFont* dejavu = DXClass()->SharedFontCollection()->GetFont(u"DejaVu Sans", 40, {});
    ASSERT_FALSE(static_cast<TQzFontDX*>(liberation)->Face()->HasChar(0x25B8));
    // The pixels of the text drawn with its baseline at y = 50.
    auto drawn = [&](const char16_t* text, TQzFont* font) {
        TBitmapScene s(200, 80);
        s.Canvas->DrawString(text, plat::TRectF(10, 50 - font->Ascent, 190, 80), font, style, 1, -1);
        const plat::TBitmap32& b = s.End();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                pixels.push_back(b.Pixel(x, y));
        return pixels;
    };
    for (const char16_t* text : { u"\u25B8", u"\u25BE", u"\u25B8\u25BE" }) {
        EXPECT_FLOAT_EQ(DXClass()->MeasureString(text, liberation, style, 1, 1, -1),
            DXClass()->MeasureString(text, dejavu, style, 1, 1, -1));
        EXPECT_EQ(drawn(text, liberation), drawn(text, dejavu));
    }
    // Mixed with the font's own letters, each piece at its own advances.
    const float mixed = DXClass()->MeasureString(u"a\u25B8b", liberation, style, 1, 1, -1);
    EXPECT_FLOAT_EQ(mixed,
        DXClass()->MeasureString(u"a", liberation, style, 1, 1, -1)
            + DXClass()->MeasureString(u"\u25B8", dejavu, style, 1, 1, -1)
            + DXClass()->MeasureString(u"b", liberation, style, 1, 1, -1));
    const std::vector<uint32_t> withBox = drawn(u"a\u0378b", liberation);
    EXPECT_NE(drawn(u"a\u25B8b", liberation), withBox);
}

TEST(DXText, SpacingGoesAfterEachCharacter)
{
    TQzTextStyle style;
    style.Color = 0xFF000000u;
    TBitmapScene s(200, 40);
    // Entry k + 1 is the extra advance after character k.
    s.Canvas->DrawStringEx(u"abc", plat::TRectF(0, 0, 200, 30), BoxFont(20), style, { 0, 5, 10 }, nullptr, nullptr, 1, -1);
    const plat::TBitmap32& b = s.End();
    for (const auto& [x, inked] : { std::pair { 19, true }, { 22, false }, { 26, true }, { 44, true }, { 45, false }, { 50, false },
             { 56, true }, { 74, true }, { 75, false } })
        EXPECT_EQ(b.Pixel(x, 10) != 0xFFFFFFFFu, inked) << x;
}

TEST(DXText, BlankTextStillUnderlinesAndVerticalTextTurnsOnce)
{
    TQzTextStyle style;
    style.Color = style.DecorationColor = 0xFF000000u;
    {
        TBitmapScene s(100, 40);
        s.Canvas->DrawString(u"   ", plat::TRectF(10, 0, 70, 30), BoxFont(20, { TQzFontStyle::qfsUnderline }), style, 1, -1);
        const plat::TRect ink = Ink(s.End());
        EXPECT_EQ(ink.Left, 10);
        EXPECT_GT(ink.Top, 16); // below the baseline
    }
    style.WritingMode = wmVerticalRL;
    TBitmapScene s(100, 100);
    std::unique_ptr<TQzTextObject> o = s.Canvas->CreateTextObject(u"ab", BoxFont(20), style, plat::TRectF(), 1, -1);
    s.Canvas->DrawTextObject(o.get(), plat::TRectF(50, 10, 90, 30), BoxFont(20));
    const TQzMatrixData after = *s.Canvas->CurrentMatrix();
    s.Canvas->DrawTextObject(o.get(), plat::TRectF(50, 10, 90, 30), BoxFont(20));
    EXPECT_EQ(after.m12, s.Canvas->CurrentMatrix()->m12);
    const plat::TRect ink = Ink(s.End());
    // Turned a quarter: two boxes one above the other.
    EXPECT_EQ(ink.Right - ink.Left, 20);
    EXPECT_EQ(ink.Bottom - ink.Top, 40);
}

// A solid or double underline is the rectangle of device pixels it covers,
// crisp as browsers draw it, its fractional ends rounded to the nearest
// pixel edge; under a quarter turn it is still drawn (stroked).
TEST(DXText, SolidDecorationsFillWholeDevicePixels)
{
    TQzTextStyle style;
    style.Color = style.DecorationColor = 0xFF000000u;
    auto* font = static_cast<TQzFontDX*>(BoxFont(20, { TQzFontStyle::qfsUnderline }));
    for (const float scale : { 1.0f, 1.5f })
        for (const TCSSTextDecorationStyle decoration : { tsSolid, tsDouble }) {
            style.DecorationStyle = decoration;
            TBitmapScene s(200, 80, 0xFFFFFFFFu, scale);
            // Blank text draws its underline alone.
            s.Canvas->DrawString(u"   ", plat::TRectF(10.3f, 5, 70.6f, 30), font, style, 1, -1);
            const plat::TBitmap32& b = s.End();
            int blurred = 0, rows = 0;
            for (int y = 0; y < 80; ++y) {
                bool inked = false;
                for (int x = 0; x < 200; ++x) {
                    const uint32_t p = b.Pixel(x, y);
                    blurred += p != 0xFFFFFFFFu && p != 0xFF000000u;
                    inked = inked || p == 0xFF000000u;
                }
                rows += inked;
            }
            const std::string what = std::to_string(scale) + (decoration == tsDouble ? " double" : " solid");
            EXPECT_EQ(blurred, 0) << what;
            const int h = std::max(1, int(std::lround(font->UnderlineHeight * scale)));
            EXPECT_EQ(rows, decoration == tsDouble ? 2 * h : h) << what;
            const plat::TRect ink = Ink(b);
            EXPECT_EQ(ink.Left, int(std::ceil(10.3 * scale - 0.5))) << what;
            EXPECT_EQ(ink.Right, int(std::ceil(70.6 * scale - 0.5))) << what;
        }
    style.DecorationStyle = tsSolid;
    TBitmapScene s(100, 100);
    TQzMatrixData turn;
    turn.Init(0, 1, -1, 0, 100, 0);
    s.Canvas->MatrixTransform(turn, false);
    s.Canvas->DrawString(u"   ", plat::TRectF(10, 5, 70, 30), font, style, 1, -1);
    const plat::TRect ink = Ink(s.End());
    EXPECT_GE(ink.Bottom - ink.Top, 59);
    EXPECT_LE(ink.Right - ink.Left, 3);
}

// A range in another weight or slant is drawn in that face, right after
// the text before it; a range in the font's own face leaves the text whole.
TEST(DXText, TextObjectRangesTakeTheirWeightAndSlant)
{
    TQzFontCollection* fonts = DXClass()->SharedFontCollection();
    TQzFont* regular = fonts->GetFont(u"DejaVu Sans", 20, {});
    TQzTextStyle style;
    style.Color = 0xFF000000u;
    auto object = [&](TQzFontStyles rangeStyle) {
        TBitmapScene s(200, 40);
        std::unique_ptr<TQzTextObject> o = s.Canvas->CreateTextObject(u"AVAV", regular, style, plat::TRectF(), 1, -1);
        o->SetStyle(rangeStyle, 3, 2, 0, tsSolid);
        s.Canvas->DrawTextObject(o.get(), plat::TRectF(10, 30 - regular->Ascent, 190, 40), regular);
        return plat::TBitmap32(s.End());
    };
    auto pieces = [&](TQzFont* second) {
        TBitmapScene s(200, 40);
        s.Canvas->DrawString(u"AV", plat::TRectF(10, 30 - regular->Ascent, 190, 40), regular, style, 1, -1);
        const float w = DXClass()->MeasureString(u"AV", regular, style, 1, 1, -1);
        s.Canvas->DrawString(u"AV", plat::TRectF(10 + w, 30 - second->Ascent, 190, 40), second, style, 1, -1);
        return plat::TBitmap32(s.End());
    };
    auto same = [](const plat::TBitmap32& a, const plat::TBitmap32& b) {
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.Pixel(x, y) != b.Pixel(x, y))
                    return false;
        return true;
    };
    for (const TQzFontStyles other : { TQzFontStyles { TQzFontStyle::qfsBold }, TQzFontStyles { TQzFontStyle::qfsItalic } }) {
        TQzFont* second = fonts->GetFont(u"DejaVu Sans", 20, other);
        EXPECT_TRUE(same(object(other), pieces(second)));
        EXPECT_FALSE(same(object(other), pieces(regular)));
    }
    TBitmapScene whole(200, 40);
    std::unique_ptr<TQzTextObject> o = whole.Canvas->CreateTextObject(u"AVAV", regular, style, plat::TRectF(), 1, -1);
    whole.Canvas->DrawTextObject(o.get(), plat::TRectF(10, 30 - regular->Ascent, 190, 40), regular);
    EXPECT_TRUE(same(object({}), whole.End()));

    // The last range over a character decides its face, the font's own
    // face included.
    auto ranges = [&](std::initializer_list<std::tuple<TQzFontStyles, int32_t, int32_t>> list) {
        TBitmapScene s(200, 40);
        std::unique_ptr<TQzTextObject> o = s.Canvas->CreateTextObject(u"AVAVAV", regular, style, plat::TRectF(), 1, -1);
        for (const auto& [st, first, length] : list)
            o->SetStyle(st, first, length, 0, tsSolid);
        s.Canvas->DrawTextObject(o.get(), plat::TRectF(10, 30 - regular->Ascent, 190, 40), regular);
        return plat::TBitmap32(s.End());
    };
    const TQzFontStyles bold { TQzFontStyle::qfsBold };
    EXPECT_TRUE(same(ranges({ { bold, 1, 6 }, { {}, 3, 2 } }), ranges({ { bold, 1, 2 }, { bold, 5, 2 } })));
}

// A range in another face is decorated and casts its shadow in that face:
// its underline and strikethrough lie under its own glyphs only, and the
// shadow has its glyphs, in the shadow's colour whatever colour it has.
TEST(DXText, TextObjectRangesDecorateAndShadowInTheirFace)
{
    TQzFontCollection* fonts = DXClass()->SharedFontCollection();
    TQzFont* regular = fonts->GetFont(u"DejaVu Sans", 20, {});
    auto* bold = static_cast<TQzFontDX*>(fonts->GetFont(u"DejaVu Sans", 20, { TQzFontStyle::qfsBold }));
    TQzTextStyle style;
    style.Color = style.DecorationColor = 0xFF000000u;
    const float wa = DXClass()->MeasureString(u"AV", regular, style, 1, 1, -1);
    const float wb = DXClass()->MeasureString(u"AV", bold, style, 1, 1, -1);
    ASSERT_GT(wb - wa, 2); // far enough apart to tell the faces' widths
    // The baseline at 30; the text starts at the pixel centre 10.5.
    const plat::TRectF box(10, 30 - regular->Ascent, 190, 40);
    const float start = 10.5f + wa, end = start + wb;
    auto draw = [&](TQzFontStyles range, int h, const std::function<void(TQzTextObject&)>& more) {
        TBitmapScene s(200, h);
        std::unique_ptr<TQzTextObject> o = s.Canvas->CreateTextObject(u"AVAVAV", regular, style, plat::TRectF(), 1, -1);
        o->SetStyle(range, 3, 2, 0xFF000000u, tsSolid);
        if (more)
            more(*o);
        s.Canvas->DrawTextObject(o.get(), box, regular);
        return plat::TBitmap32(s.End());
    };
    {
        // Below the baseline there is only the underline.
        const plat::TBitmap32 b = draw({ TQzFontStyle::qfsBold, TQzFontStyle::qfsUnderline }, 40, nullptr);
        int left = 200, right = 0;
        for (int y = 31; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if (b.Pixel(x, y) != 0xFFFFFFFFu)
                    left = std::min(left, x), right = std::max(right, x + 1);
        EXPECT_NEAR(left, start, 1);
        EXPECT_NEAR(right, end, 1);
    }
    {
        // What the strikethrough adds to the text.
        const plat::TBitmap32 plain = draw({ TQzFontStyle::qfsBold }, 40, nullptr);
        const plat::TBitmap32 struck = draw({ TQzFontStyle::qfsBold, TQzFontStyle::qfsStrikeOut }, 40, nullptr);
        plat::TRect d(200, 40, -1, -1);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if (plain.Pixel(x, y) != struck.Pixel(x, y))
                    d = { std::min(d.Left, x), std::min(d.Top, y), std::max(d.Right, x + 1), std::max(d.Bottom, y + 1) };
        EXPECT_NEAR(d.Left, start, 1);
        EXPECT_NEAR(d.Right, end, 1);
        const float y = 30 - bold->Strike;
        EXPECT_LE(d.Top, y);
        EXPECT_GE(d.Bottom, y);
        EXPECT_LE(d.Bottom - d.Top, 4);
    }
    {
        // A red shadow 30 px below text whose bold range is blue: the
        // text's coverage is its red channel, the shadow's its green and
        // blue ones.
        const plat::TBitmap32 b = draw({ TQzFontStyle::qfsBold }, 80, [](TQzTextObject& o) {
            o.Shadow = true;
            o.ShadowY = 30;
            o.ShadowColor = 0xFFFF0000u;
            o.SetColor(0xFF0000FFu, 3, 2);
        });
        int differing = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) {
                const uint32_t text = b.Pixel(x, y), shadow = b.Pixel(x, y + 30);
                const uint32_t g = (shadow >> 8) & 255;
                differing += ((text >> 16) & 255) != g || (shadow & 255) != g || ((shadow >> 16) & 255) != 255;
            }
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
} // namespace qz::test
