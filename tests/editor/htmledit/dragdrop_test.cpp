/*
 * Drives drag and drop into the HTML editor by injecting enter, over, leave and drop events into
 * the fixture's window, and in places by calling the editor's own drop methods. A drop test takes
 * the page's HTML first, turns a character position or an element's rectangle into a client point,
 * drops there, and then checks the new HTML, the history count and what undo gives back. Editor
 * state is not shared: a fixture is built inside each test that needs one, or for each row of a
 * table. The page has to be laid out before a point can be taken from it.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "editortest.h"
#include "platform/core/debuglog.h"

namespace qz::test {

namespace {

// The length comes from the std::string, so zero bytes inside it are kept. A plain literal passed
// in is cut at its first zero byte when it converts, so a test that needs one must append it to a
// std::string.
plat::TBytes Bytes(const std::string& S) { return plat::TBytes(S.begin(), S.end()); }

// The client point of a text's character position (its left edge, the
// middle of its line).
plat::TPoint PointAt(TEditorFixture& F, TTextElement* T, int32_t Pos)
{
    // Positions count from 1: in "alpha beta" position 7 is the edge before the "b", and position
    // 3 lies between "al" and "pha".
    const plat::TPointF p = T->CharPoint(Pos, false);
    // Subtracting the editor's offsets turns the page point into a client point. The height is
    // that of the text's first line block, so the text must already be laid out, and the casts cut
    // off any fraction of a pixel.
    return { int(p.X) - F.Ed->OffsetX, int(p.Y + T->LineBlocks[0]->RealRect().Height() / 2) - F.Ed->OffsetY };
}

} // namespace

TEST(EditorDrop, TheDropCursorFollowsTheDragAndGoesWithIt)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta</p>");
    TTextElement* t = f.Text(u"alpha");
    const plat::TPoint p = PointAt(f, t, 7);
    // The cast in PointAt may leave p.X just left of the character's edge; one pixel more puts the
    // pointer inside the character, nearest to the edge that is meant.
    ASSERT_TRUE(f.Win().InjectDragEnter({ "text/plain" }, p.X + 1, p.Y));
    const plat::TRect r = f.Win().DropMarker();
    EXPECT_EQ(r.Left, int(std::lround(t->CharPoint(7, true).X)));
    EXPECT_EQ(r.Width(), 1);
    EXPECT_GT(r.Height(), 5);
    EXPECT_EQ(f.Ed->LastDropCursor(), r);
    const plat::TPoint q = PointAt(f, t, 2);
    // Moving from position 7 back to position 2 must move the marker left, which shows that it
    // follows the pointer and does not stay where the drag came in.
    EXPECT_TRUE(f.Win().InjectDragOver(q.X + 1, q.Y));
    EXPECT_LT(f.Win().DropMarker().Left, r.Left);
    f.Win().InjectDragLeave();
    EXPECT_TRUE(f.Win().DropMarker().IsEmpty());
    // A Left of -1 is how the editor reports that it has no drop cursor, while the window's marker
    // becomes an empty rectangle.
    EXPECT_EQ(f.Ed->LastDropCursor().Left, -1);
    // Showing and moving the cursor must not count as an edit.
    EXPECT_FALSE(f.Ed->Modified());
}

TEST(EditorDrop, DroppedTextLandsAtTheDropPointAsOneStep)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta</p><p>gamma</p>");
    const plat::String before = f.Html();
    TTextElement* t = f.Text(u"alpha");
    const plat::TPoint p = PointAt(f, t, 7);
    ASSERT_TRUE(f.Win().InjectDragEnter({ "text/plain" }, p.X + 1, p.Y));
    // The bytes are read as UTF-8, and the CR LF pair gives a single line break, not two.
    ASSERT_TRUE(f.Win().InjectDrop(p.X + 1, p.Y, { { "text/plain", Bytes("<b>x</b>\r\ny\u00e9") } }));
    EXPECT_TRUE(f.Win().DropMarker().IsEmpty());
    const plat::String after = f.Html();
    // Plain text stays text: the markup characters are escaped, the line
    // end is a line break.
    EXPECT_NE(after.find(u"alpha &lt;b&gt;x&lt;/b&gt;<br/>y\u00e9beta"), plat::String::npos) << plat::StringToUTF8(after);
    // The text on both sides of the line break and the break itself go in as one history step, so
    // the single undo below must restore the page exactly.
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

// Markup is taken before the plain text offered with it, and enters as
// pasted markup does: the fragment only, cleaned, one step.
TEST(EditorDrop, DroppedMarkupIsCleanedAndLandsAtTheDropPoint)
{
    TEditorFixture f;
    f.Show(u"<p>alpha beta</p><p>gamma</p>");
    const plat::String before = f.Html();
    const plat::TPoint p = PointAt(f, f.Text(u"alpha"), 7);
    // What is selected stays: the drop does not replace it.
    f.Ed->SelectAll();
    ASSERT_TRUE(f.Win().InjectDragEnter({ "text/plain", "text/html" }, p.X + 1, p.Y));
    // Each part of the data has a word that must not arrive: "plain" if the text were preferred,
    // "out" if the fragment marks were ignored, "junk" if reading went on past the zero byte. That
    // byte is appended as a char because inside the literal it would end the string.
    ASSERT_TRUE(f.Win().InjectDrop(p.X + 1, p.Y,
        { { "text/plain", Bytes("plain") },
            { "text/html",
                Bytes(std::string("<html><body>out<!--StartFragment--><b onclick=\"x()\">bold</b>"
                                  "<script>evil()</script><!--EndFragment-->out</body></html>")
                    + '\0' + "junk") } }));
    const std::string after = plat::StringToUTF8(f.Html());
    EXPECT_NE(after.find("<p>alpha <b>bold</b>beta</p><p>gamma</p>"), std::string::npos) << after;
    for (const char* gone : { "onclick", "script", "evil", "out", "plain", "junk" })
        EXPECT_EQ(after.find(gone), std::string::npos) << gone;
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

// The sheet that dropped markup brings into the page is part of the
// drop's step: one undo gives the page back, sheet and all.
TEST(EditorDrop, DroppedMarkupWithASheetIsOneStep)
{
    TEditorFixture f;
    f.Ed->HTML().SetText(u"<html><head><title>t</title></head><body><p>alpha beta</p></body></html>");
    f.Ed->SetOptions(TQzEditorOptions(f.Ed->Options()).Include(eoEmbedPastedStyles));
    // Show is given no markup here; the page set above stays, as the lookups of "alpha" below rely
    // on.
    f.Show({});
    const plat::String before = f.Html();
    // The text is looked up afresh on each call, because the drop splits it and undo and redo
    // change the page again, so an element kept from earlier might no longer be the one shown. The
    // mask leaves only the three colour bytes.
    auto red = [&] { return (f.Text(u"alpha")->BaseStyle()->TextColor() & 0xFFFFFF) == 0xFF0000; };
    const plat::TPoint p = PointAt(f, f.Text(u"alpha"), 7);
    // No drag enter comes first: a drop has to work by itself.
    ASSERT_TRUE(f.Win().InjectDrop(p.X + 1, p.Y,
        { { "text/html",
            Bytes("<html><head><style>p { color: #ff0000 }</style></head><body><!--StartFragment-->"
                  "<b>bold</b><!--EndFragment--></body></html>") } }));
    const plat::String after = f.Html();
    EXPECT_NE(after.find(u"<style>p { color: #ff0000 }</style>"), plat::String::npos) << plat::StringToUTF8(after);
    EXPECT_NE(after.find(u"alpha <b>bold</b>beta"), plat::String::npos) << plat::StringToUTF8(after);
    // The dropped sheet's rule for p also applies to the paragraph that was already there, so its
    // old text turns red.
    EXPECT_TRUE(red());
    EXPECT_EQ(f.Ed->History->Count(), 1);
    f.Ed->Undo();
    EXPECT_EQ(plat::StringToUTF8(f.Html()), plat::StringToUTF8(before));
    EXPECT_FALSE(red());
    f.Ed->Redo();
    EXPECT_EQ(plat::StringToUTF8(f.Html()), plat::StringToUTF8(after));
    EXPECT_TRUE(red());
}

// A drop that brings a sheet and no content still changed the page: the
// source hears it was taken, and one undo takes the sheet back.
TEST(EditorDrop, ASheetAloneIsATakenDrop)
{
    TEditorFixture f;
    f.Ed->HTML().SetText(u"<html><head><title>t</title></head><body><p>alpha beta</p></body></html>");
    f.Ed->SetOptions(TQzEditorOptions(f.Ed->Options()).Include(eoEmbedPastedStyles));
    f.Show({});
    const plat::String before = f.Html();
    const plat::TPoint p = PointAt(f, f.Text(u"alpha"), 3);
    EXPECT_TRUE(f.Win().InjectDrop(p.X, p.Y,
        { { "text/html", Bytes("<style>p { color: #ff0000 }</style><!--StartFragment--><!--EndFragment-->") } }));
    EXPECT_NE(f.Html().find(u"<style>p { color: #ff0000 }</style>"), plat::String::npos);
    f.Ed->Undo();
    EXPECT_EQ(plat::StringToUTF8(f.Html()), plat::StringToUTF8(before));
}

TEST(EditorDrop, ReadOnlyEditorsAndOtherTypesTakeNoDrop)
{
    TEditorFixture f;
    f.Show(u"<p>alpha</p>");
    const plat::String before = f.Html();
    EXPECT_FALSE(f.Win().InjectDragEnter({ "image/png" }, 5, 5));
    EXPECT_FALSE(f.Win().InjectDrop(5, 5, { { "image/png", Bytes("\x89PNG") } }));
    // Files that are no pictures, or not on this machine, drop nothing.
    EXPECT_FALSE(f.Win().InjectDrop(5, 5,
        { { "text/uri-list", Bytes("file:///pics/notes.txt\r\nhttp://host/a.png\r\nfile://host/b.png\r\n") } }));
    // Read-only mode withdraws the offered types, and the drop itself is refused too, whether it
    // comes through the window or by a direct call.
    f.Ed->SetReadOnly(true);
    EXPECT_TRUE(f.Win().DropTypes().empty());
    EXPECT_FALSE(f.Win().InjectDrop(5, 5, { { "text/plain", Bytes("x") } }));
    EXPECT_FALSE(f.Ed->DropHTML(5, 5, u"<b>x</b>"));
    EXPECT_FALSE(f.Ed->DropFiles({ u"/pics/a.png" }, { 5, 5 }));
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    f.Ed->SetReadOnly(false);
    // The comparison includes the order: markup stands before files, and plain text comes last.
    EXPECT_EQ(f.Win().DropTypes(), (std::vector<std::string> { "text/html", "text/uri-list", "text/plain" }));
}

TEST(EditorDrop, TheLocalFilesOfAnUriList)
{
    // Comment lines, other schemes, other hosts and names with an encoded zero byte are left out.
    // The scheme matches in either case, localhost counts as this machine, and lines may end in CR
    // LF, in LF or with the data. Escapes are decoded as UTF-8, so %C3%A9 becomes one letter, but
    // a plus sign stays a plus.
    EXPECT_EQ(DroppedFiles(Bytes("# a comment\r\nfile:///pics/a%20b%C3%A9.PNG\r\nhttp://host/c.png\r\n"
                                 "file://host/d.png\nFILE://localhost/e/f.jpg\nfile:///g%00.png\r\nfile:///h+i.gif")),
        (std::vector<plat::String> { u"/pics/a b\u00e9.PNG", u"/e/f.jpg", u"/h+i.gif" }));
    // Only the last extension of the file name counts, in either case: "a.png.txt" fails, as does
    // a name without a dot or a dot that belongs to a folder.
    for (const auto& [name, image] : std::vector<std::pair<plat::String, bool>> { { u"a.JPEG", true },
             { u"a.wmf", true }, { u"a.png.txt", false }, { u"png", false }, { u"/x.png/readme", false } })
        EXPECT_EQ(IsImageFile(name), image) << plat::StringToUTF8(name);
}

// Dropped picture files become pictures by address, floated to the side
// of the editor they are dropped near; other files are passed over.
TEST(EditorDrop, DroppedImageFilesBecomePictures)
{
    // X is measured against the 400 pixel wide fixture below: 10 is near the left side, 390 near
    // the right, and 200 in the middle gives no alignment.
    struct TRow {
        int X;
        const char16_t* Align;
    } rows[] = { { 10, u"left" }, { 200, u"" }, { 390, u"right" } };
    for (const TRow& r : rows) {
        TEditorFixture f(400, 300);
        f.Show(u"<p>alpha beta gamma delta epsilon zeta eta theta</p>");
        const plat::String before = f.Html();
        const int y = PointAt(f, f.Text(u"alpha"), 1).Y;
        ASSERT_TRUE(f.Win().InjectDrop(r.X, y,
            { { "text/uri-list", Bytes("file:///pics/my%20pic.PNG\r\nfile:///pics/notes.txt\r\nfile:///pics/b&c\"d.jpg\r\n") } }));
        std::vector<TElement*> imgs;
        for (TElement* e = &f.Doc(); e; e = e->NextElement())
            if (e->Tag() == u"img")
                imgs.push_back(e);
        // This must stop the test on failure, since both entries are read by index below.
        ASSERT_EQ(imgs.size(), 2u) << r.X;
        EXPECT_EQ(imgs[0]->GetAttribute(u"src"), u"file:///pics/my%20pic.PNG");
        // The address is written with escapes even where the list had raw characters: & becomes
        // %26 and the quote %22, while the %20 of the first file comes out as it went in.
        EXPECT_EQ(imgs[1]->GetAttribute(u"src"), u"file:///pics/b%26c%22d.jpg");
        for (TElement* i : imgs)
            EXPECT_EQ(i->GetAttribute(u"align"), plat::String(r.Align)) << r.X;
        EXPECT_EQ(f.Ed->History->Count(), 1);
        f.Ed->Undo();
        EXPECT_EQ(f.Html(), before) << r.X;
    }
}

TEST(EditorDrop, EmbeddedPicturesAreReadBeforeAnythingChanges)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qzdrop" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path png = dir / "p.png";
    {
        std::ofstream out(png, std::ios::binary);
        // One grey pixel.
        static const unsigned char pixel[] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
            0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3a,
            0x7e, 0x9b, 0x55, 0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x00, 0x00, 0x00,
            0x02, 0x00, 0x01, 0x48, 0xaf, 0xa4, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60,
            0x82 };
        out.write(reinterpret_cast<const char*>(pixel), sizeof pixel);
    }
    TEditorFixture f;
    f.Show(u"<p>alpha</p>");
    // With this option the picture's bytes go into the page as a data address, so the file must be
    // readable at the time of the drop.
    f.Ed->SetOptions(TQzEditorOptions(f.Ed->Options()).Include(eoEmbedDroppedImages));
    const plat::String before = f.Html();
    const plat::String file = plat::UTF8ToString(png.string());
    const plat::TPoint p = PointAt(f, f.Text(u"alpha"), 3);
    // One file missing: nothing goes in, not even the one that was read.
    EXPECT_THROW(f.Ed->DropFiles({ file, plat::UTF8ToString((dir / "missing.png").string()) }, p), EHtmlEditorException);
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), 0);
    // From another program the drop is refused, the same way.
    EXPECT_FALSE(f.Win().InjectDrop(p.X, p.Y, { { "text/uri-list", Bytes("file:///nowhere/missing.png") } }));
    EXPECT_EQ(f.Html(), before);
    ASSERT_TRUE(f.Ed->DropFiles({ file }, p));
    const std::string after = plat::StringToUTF8(f.Html());
    EXPECT_NE(after.find("al<img src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABSK+kcQAAAABJRU5ErkJggg==\""), std::string::npos) << after;
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
    // The picture events see the bytes first: a handler that takes the
    // first file takes the drop; bytes made into no image type stay out,
    // and the log says why; neither records a step.
    const int steps = f.Ed->History->Count();
    f.Ed->OnPrepareClipboardImageEx = [](THtmlEditor&, std::vector<uint8_t>&, bool& Handled) { Handled = true; };
    EXPECT_FALSE(f.Ed->DropFiles({ file, file }, p));
    // Cleared so that the next case goes through the other event alone.
    f.Ed->OnPrepareClipboardImageEx = nullptr;
    {
        plat::TLogCapture log;
        f.Ed->OnPrepareClipboardImage = [](THtmlEditor&, std::vector<uint8_t>& B) { B.assign(4, 'x'); };
        EXPECT_FALSE(f.Ed->DropFiles({ file }, p));
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(u"no known image type"), plat::String::npos);
    }
    EXPECT_EQ(f.Html(), before);
    EXPECT_EQ(f.Ed->History->Count(), steps);
    std::filesystem::remove_all(dir);
}

TEST(EditorDrop, DraggingOverAnEmptyCellGivesItAPlaceholder)
{
    TEditorFixture f;
    // The cell has a fixed size so that, though empty, it has an area to point at.
    f.Show(u"<table border=1><tr><td style='width:80px;height:30px'></td><td>b</td></tr></table>");
    const plat::String before = f.Html();
    TElement* td = nullptr;
    for (TElement* e = &f.Doc(); e; e = e->NextElement())
        if (e->Tag() == u"td") {
            td = e;
            break;
        }
    ASSERT_TRUE(td);
    const plat::TRectF r = td->Rects(0);
    const int x = int(r.Left + r.Width() / 2) - f.Ed->OffsetX, y = int(r.Top + r.Height() / 2) - f.Ed->OffsetY;
    ASSERT_TRUE(f.Win().InjectDragEnter({ "text/plain" }, x, y));
    // The child is fetched by index and cast to a text element next, so exactly one must be there.
    ASSERT_EQ(td->Count(), 1);
    EXPECT_EQ(static_cast<TTextElement*>(ElementCast(td->GetNode(0)))->Content(), u"\u00A0");
    EXPECT_FALSE(f.Win().DropMarker().IsEmpty());
    f.Win().InjectDragLeave();
    // The placeholder went in as an undoable change during the drag, so undo is what takes it out
    // after the drag has left.
    f.Ed->Undo();
    EXPECT_EQ(f.Html(), before);
}

} // namespace qz::test
