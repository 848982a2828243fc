#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/platform.h"
#include "qz_test_data.h"

using namespace plat;

namespace {

// DejaVu Sans, 2048 units per em: "Hello" advances H 1540 + e 1260 + l 569 +
// l 569 + o 1253 = 5191 units; A and V are 1401 each, kerned together to 2671.
constexpr double HelloUnits = 5191;

TFontHandle Sans(int weight = FontWeightNormal)
{
    return TFontService::Default().Resolve(u"DejaVu Sans", weight);
}

TFontHandle Mono()
{
    return TFontService::Default().Resolve(u"DejaVu Sans Mono");
}

} // namespace

TEST(FontService, ListsInstalledFamiliesSortedOnce)
{
    std::vector<String> names = TFontService::Default().InstalledFamilies();
    for (const char16_t* f : { u"DejaVu Sans", u"DejaVu Sans Mono", u"DejaVu Serif" })
        EXPECT_EQ(std::count(names.begin(), names.end(), String(f)), 1) << StringToUTF8(f);
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(CompareText(names[i - 1], names[i]), 0);
}

TEST(FontService, ResolvesFamiliesWeightsAndGenerics)
{
    struct Case {
        const char16_t* Family;
        int Weight;
        bool Italic;
        const char16_t* Expected; // nullptr: any face
        int ExpectedWeight;
    } cases[] = {
        { u"DejaVu Sans", 400, false, u"DejaVu Sans", 400 },
        { u"dejavu sans", 700, false, u"DejaVu Sans", 700 },
        { u"DejaVu Sans", 900, false, u"DejaVu Sans", 700 },
        { u"DejaVu Serif", 400, true, u"DejaVu Serif", 400 },
        { u"sans-serif", 400, false, nullptr, 400 },
        { u"No Such Family 1234", 400, false, nullptr, 400 },
    };
    for (const Case& c : cases) {
        TFontHandle f = TFontService::Default().Resolve(c.Family, c.Weight, c.Italic);
        ASSERT_TRUE(f) << StringToUTF8(c.Family);
        if (c.Expected) {
            EXPECT_EQ(f->FamilyName(), c.Expected) << StringToUTF8(c.Family);
        }
        EXPECT_FALSE(f->FamilyName().empty());
        EXPECT_EQ(f->Weight(), c.ExpectedWeight) << StringToUTF8(c.Family);
        EXPECT_EQ(f->Italic(), c.Italic) << StringToUTF8(c.Family);
        EXPECT_FALSE(f->Custom());
    }
    // Generic families give faces of their kind; the same request gives the same face.
    EXPECT_TRUE(TFontService::Default().Resolve(u"monospace")->Metrics(16).Fixed);
    EXPECT_FALSE(TFontService::Default().Resolve(u"serif")->Metrics(16).Fixed);
    EXPECT_EQ(TFontService::Default().Resolve(u"monospace"), TFontService::Default().Resolve(u"MONOSPACE"));
    EXPECT_EQ(Sans(), Sans());
}

TEST(FontFace, MetricsScaleFromDesignUnits)
{
    TFontHandle f = Sans();
    ASSERT_EQ(f->UnitsPerEm(), 2048);
    TFontMetrics m = f->Metrics(2048); // one pixel per font unit
    EXPECT_DOUBLE_EQ(m.Ascent, 1901);
    EXPECT_DOUBLE_EQ(m.Descent, 483);
    EXPECT_DOUBLE_EQ(m.LineHeight, 2384);
    EXPECT_DOUBLE_EQ(m.SpaceWidth, 651);
    EXPECT_GT(m.UnderlinePosition, 0); // below the baseline
    EXPECT_GT(m.UnderlineThickness, 0);
    EXPECT_GT(m.StrikeoutPosition, m.UnderlineThickness); // above the baseline
    EXPECT_LT(m.StrikeoutPosition, m.Ascent);
    EXPECT_LT(m.MinCharWidth, m.AvgCharWidth);
    EXPECT_FALSE(m.Fixed);

    TFontMetrics half = f->Metrics(1024);
    EXPECT_DOUBLE_EQ(half.Ascent, m.Ascent / 2);
    EXPECT_DOUBLE_EQ(half.StrikeoutPosition, m.StrikeoutPosition / 2);

    TFontMetrics mono = Mono()->Metrics(16);
    EXPECT_TRUE(mono.Fixed);
    EXPECT_DOUBLE_EQ(mono.MinCharWidth, mono.SpaceWidth);
    EXPECT_DOUBLE_EQ(mono.AvgCharWidth, mono.SpaceWidth);
}

TEST(FontFace, MeasuresShapedText)
{
    TFontHandle f = Sans();
    EXPECT_DOUBLE_EQ(f->MeasureText(u"Hello", 20), HelloUnits * 20 / 2048);
    double sum = 0;
    for (char16_t c : String(u"Hello"))
        sum += f->MeasureText(String(1, c), 20);
    EXPECT_DOUBLE_EQ(f->MeasureText(u"Hello", 20), sum);
    EXPECT_EQ(f->MeasureText(u"", 20), 0);
    // Kerning pulls A and V together unless switched off.
    double a = f->MeasureText(u"A", 16), v = f->MeasureText(u"V", 16);
    EXPECT_LT(f->MeasureText(u"AV", 16), a + v);
    std::vector<TFontFeature> noKern = ParseFontFeatures(u"\"kern\" 0");
    EXPECT_DOUBLE_EQ(f->MeasureText(u"AV", 16, noKern), a + v);
    // Text from outside the BMP and an unpaired surrogate are measured, not dropped.
    EXPECT_GT(f->MeasureText(u"A\U0001F600", 16), a);
    EXPECT_GT(f->MeasureText(String(u"A") + char16_t(0xD800), 16), a);
}

TEST(FontFace, ShapesGlyphRuns)
{
    TFontHandle f = Sans();
    TGlyphRun run = f->ShapeText(u"AV", 16);
    ASSERT_EQ(run.Glyphs.size(), 2u);
    EXPECT_NE(run.Glyphs[0].GlyphId, run.Glyphs[1].GlyphId);
    EXPECT_EQ(run.Glyphs[0].X, 0);
    EXPECT_DOUBLE_EQ(run.Glyphs[1].X, run.Glyphs[0].Advance);
    EXPECT_DOUBLE_EQ(run.Width, f->MeasureText(u"AV", 16));

    // Clusters count UTF-16 units; the ligature "fi" is one glyph unless "liga" is off.
    TGlyphRun clusters = f->ShapeText(u"a\U0001F600b", 16);
    ASSERT_EQ(clusters.Glyphs.size(), 3u);
    EXPECT_EQ(clusters.Glyphs[1].Cluster, 1u);
    EXPECT_EQ(clusters.Glyphs[2].Cluster, 3u);
    EXPECT_EQ(f->ShapeText(u"fi", 16).Glyphs.size(), 1u);
    EXPECT_EQ(f->ShapeText(u"fi", 16, ParseFontFeatures(u"\"liga\" off")).Glyphs.size(), 2u);
}

// A face remembers what it shaped: the same text again, at another size or
// with other features, must come out as shaping it afresh would.
TEST(FontFace, ShapesTheSameTextAgainAlike)
{
    TFontHandle f = Sans();
    const TGlyphRun small = f->ShapeText(u"office AV", 16);
    const TGlyphRun large = f->ShapeText(u"office AV", 32);
    ASSERT_EQ(small.Glyphs.size(), large.Glyphs.size());
    for (size_t i = 0; i < small.Glyphs.size(); ++i) {
        EXPECT_EQ(small.Glyphs[i].GlyphId, large.Glyphs[i].GlyphId);
        EXPECT_DOUBLE_EQ(2 * small.Glyphs[i].X, large.Glyphs[i].X);
    }
    const std::vector<TFontFeature> noLiga = ParseFontFeatures(u"\"liga\" off");
    const std::vector<TFontFeature> noKern = ParseFontFeatures(u"\"kern\" 0");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(f->ShapeText(u"fit", 16).Glyphs.size(), 2u) << round;
        EXPECT_EQ(f->ShapeText(u"fit", 16, noLiga).Glyphs.size(), 3u) << round;
        // Keys that differ in a feature's tag only, or that hold the text
        // alone, find their own shapes.
        EXPECT_EQ(f->ShapeText(u"fit", 16, noKern).Glyphs.size(), 2u) << round;
        EXPECT_DOUBLE_EQ(f->MeasureText(u"AV", 16, noLiga), f->MeasureText(u"AV", 16)) << round;
        EXPECT_GT(f->MeasureText(u"AV", 16, noKern), f->MeasureText(u"AV", 16)) << round;
    }
    // Long text is shaped whole too.
    const String longText(2000, u'x');
    EXPECT_DOUBLE_EQ(f->MeasureText(longText, 16), 2000 * f->MeasureText(u"x", 16));
    EXPECT_EQ(f->ShapeText(longText, 16).Glyphs.size(), 2000u);
}

// A face keeps its shaping plans by the text's direction, script and
// features: Arabic shaped after Latin text (and Latin after it) must join
// its letters as on a face that never saw the other.
TEST(FontFace, TextsOfOtherScriptsShapeAsOnAFreshFace)
{
    const String arabic = u"\u0633\u0644\u0627\u0645";
    const String hebrew = u"\u05E9\u05DC\u05D5\u05DD";
    const auto same = [](const TGlyphRun& a, const TGlyphRun& b) {
        if (a.Glyphs.size() != b.Glyphs.size())
            return false;
        for (size_t i = 0; i < a.Glyphs.size(); ++i)
            if (a.Glyphs[i].GlyphId != b.Glyphs[i].GlyphId || a.Glyphs[i].X != b.Glyphs[i].X
                || a.Glyphs[i].Cluster != b.Glyphs[i].Cluster)
                return false;
        return true;
    };
    TFontService service;
    const TFontHandle mixed = service.AddFontFile(u"Mixed", Sans()->FileName());
    mixed->ShapeText(u"office", 16);
    const TGlyphRun arabicAfter = mixed->ShapeText(arabic, 16);
    const TGlyphRun hebrewAfter = mixed->ShapeText(hebrew, 16);
    const TGlyphRun latinAfter = mixed->ShapeText(u"fit AV", 16);
    for (const auto& [text, after] : { std::pair { arabic, arabicAfter }, std::pair { hebrew, hebrewAfter },
             std::pair { String(u"fit AV"), latinAfter } }) {
        TFontService fresh;
        EXPECT_TRUE(same(fresh.AddFontFile(u"Fresh", Sans()->FileName())->ShapeText(text, 16), after))
            << StringToUTF8(text);
    }
    // Joined, the first letter (last in visual order) is not its lone form.
    ASSERT_FALSE(arabicAfter.Glyphs.empty());
    EXPECT_EQ(arabicAfter.Glyphs.back().Cluster, 0u);
    EXPECT_NE(arabicAfter.Glyphs.back().GlyphId, mixed->ShapeText(arabic.substr(0, 1), 16).Glyphs.at(0).GlyphId);
}

// Short texts are measured again from what the thread measured last: each
// face must still get its own widths, for words two faces share, around the
// length that is kept, and for a face made where a freed one was.
TEST(FontFace, WidthsMeasuredAgainAreEachFacesOwn)
{
    TFontService service;
    const String box = U(QZ_TEST_DATA) + u"/fonts/QzBox.ttf";
    const TFontHandle boxFace = service.AddFontFile(u"Box", box);
    const TFontHandle faces[] = { Sans(), boxFace, Mono(), Sans(FontWeightBold) };
    const String words[] = { u"a", u"AV", u"Hello", u"office", String(16, u'w'), String(17, u'w'), u"fit" };
    for (int round = 0; round < 3; ++round)
        for (const String& w : words)
            for (const TFontHandle& f : faces) {
                SCOPED_TRACE(StringToUTF8(f->FamilyName() + u" " + w));
                EXPECT_DOUBLE_EQ(f->MeasureText(w, 16), f->ShapeText(w, 16).Width) << round;
            }
    EXPECT_DOUBLE_EQ(boxFace->MeasureText(u"abc", 16), 48);
    EXPECT_NE(Sans()->MeasureText(u"abc", 16), 48);
    // Faces of their own service, each freed before the next is made.
    const std::string bytes[] = { ReadFileBytes(box), ReadFileBytes(Sans()->FileName()) };
    const double widths[] = { 48, Sans()->MeasureText(u"abc", 16) };
    for (int i = 0; i < 16; ++i) {
        TFontService own;
        const TFontHandle f = own.AddFontData(u"Own", bytes[i % 2]);
        EXPECT_DOUBLE_EQ(f->MeasureText(u"abc", 16), widths[i % 2]) << i;
    }
}

// Words of ASCII characters are measured from the glyphs' advances and the
// kerning of each pair of neighbours when no lookup of the face but
// kerning can change them: the widths must be those shaping gives, for
// kerned pairs, ligatures, pairs learnt in another word, and texts with no
// letter. DejaVu Sans kerns through its layout tables, which HarfBuzz takes
// instead of its old kerning table; it is measured also without that table.
TEST(FontFace, PlainWordsMeasureAsShaped)
{
    std::string bytes = ReadFileBytes(Sans()->FileName());
    const size_t tables = size_t(uint8_t(bytes[4])) << 8 | uint8_t(bytes[5]);
    for (size_t i = 0; i < tables; ++i)
        if (bytes.compare(12 + 16 * i, 4, "kern") == 0)
            bytes.replace(12 + 16 * i, 4, "kerm");
    TFontService service;
    const TFontHandle gposOnly = service.AddFontData(u"Kerned", bytes);
    // "yp" and "Vx" after words they were first met in.
    const String words[] = { u"AV", u"AVA", u"To", u"Type", u"office", u"fit", u"of", u"ff", u"ffi", u"Wave.",
        u"(AV)", u"L'Avenue", u"x--y", u"AV\u00E9", u"AV\u0301", u"yp", u"AVx", u"Vx", u"T", u"2024", u"...",
        u"(1)", u"1,1", u"74" };
    for (const TFontHandle& f : { gposOnly, Mono(), Sans() }) {
        const double em = f->UnitsPerEm();
        for (int round = 0; round < 2; ++round)
            for (const String& w : words)
                EXPECT_EQ(f->MeasureText(w, em), f->ShapeText(w, em).Width)
                    << StringToUTF8(f->FamilyName() + u" " + w) << " " << round;
    }
    // The kerning is there, and a ligature is not taken for its letters.
    EXPECT_LT(gposOnly->MeasureText(u"AV", 16), gposOnly->MeasureText(u"A", 16) + gposOnly->MeasureText(u"V", 16));
    EXPECT_EQ(gposOnly->ShapeText(u"fi", 16).Glyphs.size(), 1u);
}

TEST(FontFace, ThreadsShapeThroughOneFaceAlike)
{
    // Documents built on other threads share faces, and so their kept
    // shapes: every thread reads the widths one thread alone measures.
    TFontHandle f = Sans();
    std::vector<String> words;
    std::vector<double> alone;
    for (int i = 0; i < 200; ++i) {
        words.push_back(u"word" + plat::IntToStr(i));
        alone.push_back(f->MeasureText(words.back(), 16));
    }
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < words.size(); ++i)
                    if (f->MeasureText(words[i], 16) != alone[i]
                        || std::abs(f->ShapeText(words[i], 8).Width * 2 - alone[i]) > 1e-9)
                        ++wrong[size_t(t)];
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(FontFace, ThreadsShapingTheSameNewWordsAtOnceAgree)
{
    // Words the face has not shaped, met by several threads at once: each
    // shapes a miss outside the cache's lock, and whichever adds it first,
    // every thread reads the run one thread alone would have made.
    TFontHandle f = Sans();
    std::vector<String> words;
    for (int i = 0; i < 300; ++i)
        words.push_back(u"fresh" + plat::IntToStr(i * 7919) + String(size_t(i % 5), u'W'));
    constexpr int kThreads = 4;
    std::vector<std::vector<double>> seen(kThreads);
    std::atomic<int> ready { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (const String& w : words)
                seen[size_t(t)].push_back(f->MeasureText(w, 16));
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < words.size(); ++i) {
        const double once = f->MeasureText(words[i], 16);
        EXPECT_GT(once, 0);
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][i], once) << StringToUTF8(words[i]) << " on thread " << t;
    }
}

TEST(FontFeatures, ParsesCssAndShortForms)
{
    const uint32_t liga = MakeFontTag("liga"), smcp = MakeFontTag("smcp"), kern = MakeFontTag("kern");
    struct Case {
        const char16_t* Text;
        std::vector<TFontFeature> Expected;
    } cases[] = {
        { u"\"liga\" 0", { { liga, 0 } } },
        { u"\"liga\" off, \"smcp\"", { { liga, 0 }, { smcp, 1 } } },
        { u"'smcp' on", { { smcp, 1 } } },
        { u"-liga,+smcp,kern=0", { { liga, 0 }, { smcp, 1 }, { kern, 0 } } },
        { u"\"aalt\" 3", { { MakeFontTag("aalt"), 3 } } },
        { u"normal", {} },
        { u"  Normal ", {} },
        { u"", {} },
        { u" \t", {} },
        { u" , \"kern\" 0 , ", { { kern, 0 } } },
        { u"@@, \"kern\" 0", { { kern, 0 } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFontFeatures(c.Text), c.Expected) << StringToUTF8(c.Text);
    EXPECT_EQ(liga, 0x6C696761u);
}

TEST(CustomFonts, LoadFromFileAndMemory)
{
    TFontService service;
    String path = Sans()->FileName();
    TFontHandle fromFile = service.AddFontFile(u"My Font", path);
    TFontHandle fromMemory = service.AddFontData(u"Memory Font", ReadFileBytes(path));
    for (const TFontHandle& f : { fromFile, fromMemory }) {
        EXPECT_TRUE(f->Custom());
        EXPECT_DOUBLE_EQ(f->MeasureText(u"Hello", 20), HelloUnits * 20 / 2048);
        EXPECT_DOUBLE_EQ(f->Metrics(16).Ascent, Sans()->Metrics(16).Ascent);
    }
    EXPECT_EQ(service.Resolve(u"my font"), fromFile);
    EXPECT_EQ(service.Resolve(u"MEMORY FONT", FontWeightBold, true), fromMemory);
    EXPECT_EQ(fromFile->FamilyName(), u"My Font");
    EXPECT_EQ(fromMemory->FileName(), u"");
    // Without a name the font's own family is used.
    EXPECT_EQ(service.AddFontData(u"", ReadFileBytes(path))->FamilyName(), u"DejaVu Sans");
    // Faces outlive the service that made them.
    TFontHandle kept = service.AddFontData(u"Kept", ReadFileBytes(path));
    {
        TFontService temporary;
        kept = temporary.AddFontData(u"Kept", ReadFileBytes(path));
    }
    EXPECT_DOUBLE_EQ(kept->MeasureText(u"Hello", 2048), HelloUnits);
}

// A page's web fonts: the box font as WOFF and WOFF2, from a file and from
// memory, measures and shapes as the TrueType file does ("abc" at 16 px is
// 48 px, 12.8 px above the baseline), where a fallback would not.
TEST(CustomFonts, WebFontsLoadAsTheirTrueTypeFont)
{
    TFontService service;
    const String fonts = U(QZ_TEST_DATA) + u"/fonts/QzBox";
    const TFontHandle ttf = service.AddFontFile(u"Box TTF", fonts + u".ttf");
    ASSERT_DOUBLE_EQ(ttf->MeasureText(u"abc", 16), 48);
    ASSERT_NE(Sans()->MeasureText(u"abc", 16), 48);
    for (const char16_t* flavor : { u".woff", u".woff2" }) {
        SCOPED_TRACE(StringToUTF8(flavor));
        const TFontHandle fromFile = service.AddFontFile(u"Box File", fonts + flavor);
        const TFontHandle fromMemory = service.AddFontData(u"Box Memory", ReadFileBytes(fonts + flavor));
        for (const TFontHandle& f : { fromFile, fromMemory }) {
            EXPECT_DOUBLE_EQ(f->MeasureText(u"abc", 16), 48);
            EXPECT_DOUBLE_EQ(f->Metrics(16).Ascent, 12.8);
            const TGlyphRun run = f->ShapeText(u"ab c", 10);
            ASSERT_EQ(run.Glyphs.size(), 4u);
            EXPECT_EQ(run.Glyphs[0].GlyphId, ttf->ShapeText(u"a", 10).Glyphs[0].GlyphId);
            EXPECT_NE(run.Glyphs[0].GlyphId, 0u);
        }
        EXPECT_EQ(service.Resolve(u"box memory"), fromMemory);
        // Cut short, the packed data is refused as any damaged font is.
        const std::string bytes = ReadFileBytes(fonts + flavor);
        EXPECT_THROW(service.AddFontData(u"Broken", bytes.substr(0, bytes.size() / 2)), EFontError);
    }
}

// A page's "@font-face" says what weight and slant each face is: matching
// takes that, not the font's own data, and a web font is only unpacked when
// a request picks it. One that then proves damaged answers as one that was
// never registered: the family's next face, or the installed fallback.
TEST(CustomFonts, FacesRegisteredWithTraitsMatchOnThemAndUnpackWhenPicked)
{
    TFontService service;
    const double regularHello = Sans(400)->MeasureText(u"Hello", 20);
    const double boldHello = Sans(700)->MeasureText(u"Hello", 20);
    ASSERT_NE(regularHello, boldHello);
    // The bold file said to be the regular face, and the other way round.
    service.AddFontData(u"Swapped", ReadFileBytes(Sans(700)->FileName()), { 400, 400, false });
    service.AddFontData(u"Swapped", ReadFileBytes(Sans(400)->FileName()), { 700, 700, false });
    EXPECT_EQ(service.Resolve(u"Swapped", 400)->MeasureText(u"Hello", 20), boldHello);
    EXPECT_EQ(service.Resolve(u"Swapped", 700)->MeasureText(u"Hello", 20), regularHello);
    EXPECT_EQ(service.Resolve(u"swapped", 700)->Weight(), 700);
    // An italic said to be upright answers an upright request.
    service.AddFontData(u"Slant", ReadFileBytes(Sans(400)->FileName()), { 400, 400, true });
    service.AddFontData(u"Slant", ReadFileBytes(Sans(700)->FileName()), { 700, 700, false });
    EXPECT_TRUE(service.Resolve(u"Slant", 400, true)->Italic());
    EXPECT_FALSE(service.Resolve(u"Slant", 400, false)->Italic());
    // A range stands for every weight inside it.
    service.AddFontData(u"Range", ReadFileBytes(Sans(400)->FileName()), { 400, 400, false });
    service.AddFontData(u"Range", ReadFileBytes(Sans(700)->FileName()), { 500, 900, false });
    EXPECT_EQ(service.Resolve(u"Range", 650)->WeightMax(), 900);
    // 450 looks up to 500 first, which the range holds.
    EXPECT_EQ(service.Resolve(u"Range", 450)->WeightMax(), 900);
    EXPECT_EQ(service.Resolve(u"Range", 350)->WeightMax(), 400);

    const String box = U(QZ_TEST_DATA) + u"/fonts/QzBox";
    for (const char16_t* flavor : { u".woff", u".woff2" }) {
        SCOPED_TRACE(StringToUTF8(flavor));
        const std::string bytes = ReadFileBytes(box + flavor);
        const String family = u"Web" + String(flavor);
        service.AddFontData(family, bytes, { 700, 700, false });
        const TFontHandle web = service.Resolve(family, 700);
        EXPECT_TRUE(web->Custom());
        EXPECT_EQ(web->FamilyName(), family);
        EXPECT_DOUBLE_EQ(web->MeasureText(u"abc", 16), 48);
        EXPECT_DOUBLE_EQ(web->Metrics(16).Ascent, 12.8);
        EXPECT_EQ(service.Resolve(family, 400), web);

        // Cut short: taken, and found damaged when picked.
        const String cut = u"Cut" + String(flavor);
        EXPECT_NO_THROW(service.AddFontData(cut, bytes.substr(0, bytes.size() / 2), { 400, 400, false }));
        EXPECT_FALSE(service.Resolve(cut, 400)->Custom());
        EXPECT_FALSE(service.Resolve(cut, 400)->Custom());
        service.AddFontData(cut, bytes, { 700, 700, false });
        service.AddFontData(cut, bytes.substr(0, bytes.size() / 2), { 400, 400, false });
        EXPECT_DOUBLE_EQ(service.Resolve(cut, 400)->MeasureText(u"abc", 16), 48);
    }
    // What is no font at all is refused at once, as without traits.
    EXPECT_THROW(service.AddFontData(u"Text", std::string(64, 'x'), { 400, 400, false }), EFontError);
    EXPECT_THROW(service.AddFontData(u"", ReadFileBytes(box + u".woff2"), { 400, 400, false }), EFontError);
}

// Texts are given their fonts on several threads: the first requests for
// a face waiting to be unpacked, at once, all get the one unpacked face.
TEST(CustomFonts, ThreadsPickingAWaitingFaceAtOnceGetTheSameFace)
{
    TFontService service;
    const std::string bytes = ReadFileBytes(U(QZ_TEST_DATA) + u"/fonts/QzBox.woff2");
    service.AddFontData(u"Waiting", bytes, { 400, 400, false });
    service.AddFontData(u"Waiting", bytes.substr(0, bytes.size() / 2), { 700, 700, false });
    std::vector<TFontHandle> got(8);
    std::vector<double> widths(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            got[t] = service.Resolve(u"Waiting", t % 2 ? 700 : 400);
            widths[t] = got[t]->MeasureText(u"abc", 16);
        });
    for (std::thread& t : threads)
        t.join();
    for (size_t t = 0; t < got.size(); ++t) {
        EXPECT_EQ(got[t], got[0]);
        EXPECT_DOUBLE_EQ(widths[t], 48);
    }
}

TEST(CustomFonts, TakePrecedenceAndMatchWeights)
{
    TFontService service;
    // A custom "DejaVu Sans" that is really the mono face hides the installed one.
    TFontHandle custom = service.AddFontFile(u"DejaVu Sans", Mono()->FileName());
    EXPECT_EQ(service.Resolve(u"dejavu sans"), custom);
    EXPECT_EQ(service.Resolve(u"DejaVu Sans", FontWeightBold), custom);
    EXPECT_TRUE(service.Resolve(u"DejaVu Sans")->Metrics(16).Fixed);

    TFontHandle regular = service.AddFontFile(u"Pair", Sans(400)->FileName());
    TFontHandle bold = service.AddFontFile(u"Pair", Sans(700)->FileName());
    TFontHandle light = service.AddFontFile(u"Pair", Sans(200)->FileName());
    ASSERT_EQ(light->Weight(), 200);
    struct Case {
        int Weight;
        TFontHandle Expected;
    } cases[] = {
        { 400, regular },
        { 500, regular },
        { 600, bold },
        { 900, bold },
        { 300, light },
        { 100, light },
        { 250, light },
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.Resolve(u"Pair", c.Weight), c.Expected) << c.Weight;
    // Registering the same weight and slant again replaces the face.
    TFontHandle again = service.AddFontData(u"Pair", ReadFileBytes(Sans(700)->FileName()));
    EXPECT_EQ(service.Resolve(u"Pair", 700), again);
}

// Every service finds installed faces in the process's one table, so that a
// private document's service does not ask fontconfig again; each keeps the
// fonts added to it to itself, and the process-wide service's own do not
// answer for a private one.
TEST(CustomFonts, StayWithTheirServiceWhileInstalledFacesAreShared)
{
    TFontService first, second;
    const TFontHandle serif = TFontService::Default().Resolve(u"DejaVu Serif", FontWeightBold);
    EXPECT_EQ(first.Resolve(u"DejaVu Serif", FontWeightBold), serif);
    EXPECT_EQ(second.Resolve(u"dejavu serif", FontWeightBold), serif);

    const TFontHandle custom = first.AddFontFile(u"DejaVu Serif", Mono()->FileName());
    EXPECT_EQ(first.Resolve(u"DejaVu Serif", FontWeightBold), custom);
    EXPECT_EQ(second.Resolve(u"DejaVu Serif", FontWeightBold), serif);
    EXPECT_EQ(TFontService::Default().Resolve(u"DejaVu Serif", FontWeightBold), serif);

    constexpr const char16_t* kProcessOnly = u"Process Service Only 5127";
    const TFontHandle processOwn = TFontService::Default().AddFontFile(kProcessOnly, Mono()->FileName());
    EXPECT_EQ(TFontService::Default().Resolve(kProcessOnly), processOwn);
    EXPECT_FALSE(second.Resolve(kProcessOnly)->Custom());
}

TEST(CustomFonts, RejectUnusableData)
{
    TFontService service;
    std::string bytes = ReadFileBytes(Sans()->FileName());
    std::string notAFont = "This is not a font at all, only some text that is long enough.";
    for (const std::string& data : { std::string(), notAFont, bytes.substr(0, 12), bytes.substr(0, bytes.size() / 2) })
        EXPECT_THROW(service.AddFontData(u"Broken", data), EFontError) << data.size();
    EXPECT_THROW(service.AddFontFile(u"Broken", U(QZ_TEST_DATA) + u"/no-such-font.ttf"), EFontError);
    EXPECT_THROW(service.AddFontData(u"Broken", bytes, 5), EFontError);
    try {
        service.AddFontData(u"Broken", notAFont);
    } catch (const EFontError& e) {
        EXPECT_EQ(e.Message().rfind(u"Cannot load font data: ", 0), 0u) << e.what();
    }
    // Nothing was registered under the name: the installed fallback answers.
    EXPECT_FALSE(service.Resolve(u"Broken")->Custom());
}

TEST(FontService, WorksFromManyThreads)
{
    TFontService service;
    String path = Sans()->FileName();
    double expected = HelloUnits * 13 / 2048;
    std::vector<std::thread> threads;
    std::atomic<int> failures { 0 };
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                TFontHandle f = (i % 3 == 0)
                    ? service.AddFontFile(U("T" + std::to_string(t)), path)
                    : service.Resolve(i % 2 ? u"DejaVu Sans" : u"sans-serif", 400 + 100 * (i % 4));
                if (f->Weight() == 400 && f->MeasureText(u"Hello", 13) != expected)
                    ++failures;
                f->ShapeText(u"Hello, world", 13);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

namespace {

// Liberation Sans has no ▸ (U+25B8) or ▾ (U+25BE); DejaVu Sans has both.
TFontHandle Liberation()
{
    return TFontService::Default().Resolve(u"Liberation Sans");
}

} // namespace

TEST(FontFallback, CharactersAFaceLacksComeFromAnInstalledFaceThatHasThem)
{
    const TFontHandle own = Liberation();
    ASSERT_EQ(own->FamilyName(), u"Liberation Sans");
    ASSERT_FALSE(own->HasChar(0x25B8));
    const TFontHandle other = TFontService::Default().FallbackFace(*own, 0x25B8);
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->HasChar(0x25B8));
    EXPECT_EQ(TFontService::Default().FallbackFace(*own, 0x25B8), other); // kept, not searched again

    const String text = u"a\u25B8 b\u25BE";
    const TGlyphRun run = own->ShapeTextWithFallback(text, 16);
    for (const TShapedGlyph& g : run.Glyphs)
        EXPECT_NE(g.GlyphId, 0u);
    // a | ▸ | " b" | ▾: the blank and b stay in the page's font.
    ASSERT_EQ(run.Faces.size(), 4u);
    const uint32_t starts[] = { 0, 1, 2, 4 }, lengths[] = { 1, 1, 2, 1 };
    size_t glyph = 0;
    for (size_t k = 0; k < 4; ++k) {
        const TGlyphRunFace& piece = run.Faces[k];
        EXPECT_EQ(piece.TextStart, starts[k]);
        EXPECT_EQ(piece.TextLength, lengths[k]);
        EXPECT_EQ(piece.FirstGlyph, glyph);
        EXPECT_EQ(piece.Face, k % 2 ? other : nullptr);
        glyph += piece.GlyphCount;
    }
    EXPECT_EQ(glyph, run.Glyphs.size());
    EXPECT_EQ(run.Glyphs[1].GlyphId, other->ShapeText(u"\u25B8", 16).Glyphs[0].GlyphId);
    EXPECT_EQ(run.Glyphs[1].Cluster, 1u);

    // Measured as drawn: each piece at its own face's advances.
    const double pieces = own->MeasureText(u"a", 16) + other->MeasureText(u"\u25B8", 16)
        + own->MeasureText(u" b", 16) + other->MeasureText(u"\u25BE", 16);
    EXPECT_NEAR(run.Width, pieces, 1e-9);
    EXPECT_NEAR(own->MeasureTextWithFallback(text, 16), pieces, 1e-9);
    EXPECT_NEAR(own->MeasureTextWithFallback(text, 32), 2 * pieces, 1e-9);
    for (size_t i = 1; i < run.Glyphs.size(); ++i)
        EXPECT_NEAR(run.Glyphs[i].X, run.Glyphs[i - 1].X + run.Glyphs[i - 1].Advance, 1e-9);
    // The face's own forms keep to its glyphs: the missing-glyph box.
    const TGlyphRun plain = own->ShapeText(text, 16);
    EXPECT_TRUE(plain.Faces.empty());
    EXPECT_EQ(plain.Glyphs[1].GlyphId, 0u);
    EXPECT_DOUBLE_EQ(own->MeasureText(text, 16), plain.Width);
    EXPECT_NE(own->MeasureText(text, 16), own->MeasureTextWithFallback(text, 16));
}

TEST(FontFallback, TextsTheFaceCoversAndCharactersNoFaceHasStayInTheFace)
{
    const TFontHandle own = Liberation();
    // Measured first through the face's own form and then with fallback,
    // and the other way round: each answers its own width.
    for (const String& text : { String(u"Hello"), String(u"Hello, world."), String(u"\u00e9t\u00e9 \u2014 \u0431") }) {
        const TGlyphRun run = own->ShapeTextWithFallback(text, 16);
        EXPECT_TRUE(run.Faces.empty());
        EXPECT_DOUBLE_EQ(run.Width, own->ShapeText(text, 16).Width);
        EXPECT_DOUBLE_EQ(own->MeasureTextWithFallback(text, 16), own->MeasureText(text, 16));
    }
    // U+0378 is unassigned: no face has it, and it stays the box.
    EXPECT_FALSE(TFontService::Default().FallbackFace(*own, 0x0378));
    const TGlyphRun none = own->ShapeTextWithFallback(u"a\u0378", 16);
    EXPECT_TRUE(none.Faces.empty());
    ASSERT_EQ(none.Glyphs.size(), 2u);
    EXPECT_EQ(none.Glyphs[1].GlyphId, 0u);
    // Control characters have nothing to fall back on.
    EXPECT_TRUE(own->ShapeTextWithFallback(u"a\tb", 16).Faces.empty());
}

TEST(FontFallback, ClustersStayWholeInTheirFace)
{
    const TFontHandle own = Liberation();
    const TFontHandle other = TFontService::Default().FallbackFace(*own, 0x25B8);
    ASSERT_TRUE(other);
    // A combining acute after ▸ goes with it, though the page's font has
    // the accent too; a character beyond the BMP counts two units.
    const TGlyphRun marked = own->ShapeTextWithFallback(u"\u25B8\u0301x", 16);
    ASSERT_EQ(marked.Faces.size(), 2u);
    EXPECT_EQ(marked.Faces[0].TextLength, 2u);
    EXPECT_EQ(marked.Faces[0].Face, other);
    ASSERT_FALSE(own->HasChar(0x1F600));
    const TGlyphRun emoji = own->ShapeTextWithFallback(u"a\U0001F600b", 16);
    ASSERT_EQ(emoji.Faces.size(), 3u);
    EXPECT_EQ(emoji.Faces[1].TextStart, 1u);
    EXPECT_EQ(emoji.Faces[1].TextLength, 2u);
    EXPECT_EQ(emoji.Glyphs.back().Cluster, 3u);
    EXPECT_NE(emoji.Glyphs[1].GlyphId, 0u);
    // Right-to-left text comes in visual order: the pieces too.
    const TGlyphRun rtl = own->ShapeTextWithFallback(u"\u05d0\u25B8\u05d1", 16);
    ASSERT_EQ(rtl.Faces.size(), 3u);
    EXPECT_EQ(rtl.Faces[0].TextStart, 2u);
    EXPECT_EQ(rtl.Faces[2].TextStart, 0u);
    for (size_t i = 1; i < rtl.Glyphs.size(); ++i)
        EXPECT_GT(rtl.Glyphs[i - 1].Cluster, rtl.Glyphs[i].Cluster);
}

TEST(FontFallback, ThreadsFallingBackAtOnceAgree)
{
    // A face of its own (a custom one), so that no test before found its
    // fallbacks.
    TFontService service;
    const TFontHandle own
        = service.AddFontFile(u"Fallback Test", Liberation()->FileName(), Liberation()->FaceIndex());
    const String text = u"x\u2603y\u25BE";
    std::vector<double> widths(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < widths.size(); ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < 20; ++k)
                widths[t] = own->ShapeTextWithFallback(text, 16).Width;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(widths[0], 0);
    for (double w : widths)
        EXPECT_DOUBLE_EQ(w, widths[0]);
    EXPECT_EQ(own->ShapeTextWithFallback(text, 16).Faces.size(), 4u);
}
