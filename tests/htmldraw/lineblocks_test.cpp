// Line blocks: the paired chain, blocks leaving their chain when their
// element goes or moves, navigation across nested flows, lines, words, the
// word selection and the spell-check pass. Text is set in the box font at
// 20 px.

#include <set>
#include <string>
#include <vector>

#include "docs.h"

namespace qz::test {
namespace {

using enum TQzTextRunFlag;

// The block of E holding the 1-based character Pos.
TQzLineBlock* BlockAt(TElement& E, int Pos)
{
    for (int i = 0; i < E.LineBlocks.Count(); ++i)
        if (E.LineBlocks[i]->Start <= Pos && Pos <= E.LineBlocks[i]->LastChar())
            return E.LineBlocks[i];
    return nullptr;
}

std::string Name(const TQzLineBlock* B)
{
    if (!B)
        return "nil";
    if (B->IsLineBreak())
        return "br";
    if (B->IsText())
        return B->Text() == u" " ? "_" : U8(B->Text());
    return U8(B->E->Tag());
}

// The chain from First on, by NextBlock.
std::string Chain(const TQzLineBlock* First)
{
    std::string s;
    for (const TQzLineBlock* b = First; b; b = b->NextBlock())
        s += (s.empty() ? "" : " ") + Name(b);
    return s;
}

TEST(LineBlocks, TheChainStaysPaired)
{
    TQzLineBlock a, b, c;
    a.SetNextBlock(&b);
    EXPECT_EQ(b.PreviousBlock(), &a);
    c.SetNextBlock(&b); // b moves behind c: a lets go of it
    EXPECT_EQ(a.NextBlock(), nullptr);
    EXPECT_EQ(b.PreviousBlock(), &c);
    b.SetNextBlock(&a);
    EXPECT_EQ(a.PreviousBlock(), &b);
    b.RemoveFromFlow();
    EXPECT_EQ(c.NextBlock(), &a);
    EXPECT_EQ(a.PreviousBlock(), &c);
    EXPECT_EQ(b.NextBlock(), nullptr);
    EXPECT_EQ(b.PreviousBlock(), nullptr);
    for (bool next : { true, false }) {
        try {
            next ? a.SetNextBlock(&a) : a.SetPreviousBlock(&a);
            ADD_FAILURE() << "no assertion";
        } catch (const plat::EAssertionFailed& e) {
            EXPECT_NE(e.Message().find(u"htmldraw"), plat::String::npos) << U8(e.Message());
        }
    }
}

TEST(LineBlocks, BlocksLeaveOuterChainsWhenTheirElementGoesOrMoves)
{
    auto doc = LaidOut(u"<p id=p>a <span id=s>b <i>c</i></span> d</p><div id=other></div>");
    TElement& p = ById(*doc, "p");
    EXPECT_EQ(Chain(p.SelfFlow->FirstBlock), "a _ span b _ i c i span _ d");
    p.DeleteChild(&ById(*doc, "s"));
    EXPECT_EQ(Chain(p.SelfFlow->FirstBlock), "a _ _ d");
    // A subtree moved away leaves the chain of its old container, which can
    // then go first.
    auto moved = LaidOut(u"<p id=p>a <span id=s>b</span> d</p><div id=other></div>");
    TElement& s = ById(*moved, "s");
    ById(*moved, "other").Add(&s);
    EXPECT_EQ(Chain(ById(*moved, "p").SelfFlow->FirstBlock), "a _ _ d");
    EXPECT_EQ(s.FContainer, &ById(*moved, "other"));
    TElement& old = ById(*moved, "p");
    old.Parent()->DeleteChild(&old);
    s.Parent()->DeleteChild(&s);
}

// The list's blocks' starts in its order, blank-separated.
std::string Starts(TQzLineBlocks& List)
{
    std::string s;
    for (int i = 0; i < List.Count(); ++i)
        s += (s.empty() ? "" : " ") + std::to_string(List[i]->Start);
    return s;
}

TEST(LineBlocks, TheListKeepsOrderAcrossDeletesAndGrowth)
{
    auto doc = MakeDoc(u"<p id=p></p>");
    TElement& p = ById(*doc, "p");
    TQzLineBlocks& list = p.LineBlocks;
    const auto starts = [&] { return Starts(list); };
    // A block outside the list is chained before the first: it must see
    // the list's blocks leave when they go.
    TQzLineBlock outside;
    list.SetCapacity(4);
    for (int i = 1; i <= 4; ++i) {
        TQzLineBlock* b = list.CreateBlock(&p);
        b->Start = i;
        EXPECT_EQ(b->E, &p);
        if (i == 1)
            outside.SetNextBlock(b);
        else
            list[i - 2]->SetNextBlock(b);
    }
    list.Delete(1);
    EXPECT_EQ(starts(), "1 3 4");
    EXPECT_EQ(list[0]->NextBlock(), list[1]); // the chain closed over the gap
    list.Delete(list.Count() - 1);
    // New blocks take the freed places and then room past the first slab,
    // and one made elsewhere joins them.
    for (int i = 5; i <= 9; ++i)
        list.CreateBlock(&p)->Start = i;
    list.Add(new TQzLineBlock());
    list.Last()->Start = 10;
    EXPECT_EQ(starts(), "1 3 5 6 7 8 9 10");
    std::set<const TQzLineBlock*> distinct;
    for (int i = 0; i < list.Count(); ++i)
        distinct.insert(list[i]);
    EXPECT_EQ(distinct.size(), 8u);
    // Growing again (the list's first room held blocks of its own) moves
    // no block: those made before stay where they were, intact.
    const std::vector<TQzLineBlock*> before(list.List(), list.List() + list.Count());
    for (int i = 12; i <= 30; ++i)
        list.CreateBlock(&p)->Start = i;
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(list[int(i)], before[i]);
    EXPECT_EQ(list[1]->Start, 3);
    while (list.Count() > 8)
        list.Delete(list.Count() - 1);
    for (int bad : { -1, 8 }) {
        try {
            list.Get(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const plat::EListError& e) {
            EXPECT_EQ(U8(e.Message()), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    EXPECT_THROW(list.SetCapacity(3), plat::EListError);
    EXPECT_EQ(outside.NextBlock(), list.First());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(outside.NextBlock(), nullptr);
    // The list works again after a Clear.
    list.CreateBlock(&p)->Start = 11;
    EXPECT_EQ(starts(), "11");
}

// A text's list keeps its blocks in its first slab's order with no array
// of places; taking the last out and making another keeps that order, and
// every other change (a block out of the middle, one made elsewhere, the
// array asked for) moves to an array without moving a block.
TEST(LineBlocks, TheListInItsSlabsOrder)
{
    auto doc = MakeDoc(u"<p id=p></p>");
    TElement& p = ById(*doc, "p");
    TQzLineBlocks& list = p.LineBlocks;
    const auto starts = [&] { return Starts(list); };
    TQzLineBlock outside;
    list.SetCapacity(4);
    for (int i = 1; i <= 4; ++i)
        list.CreateBlock(&p)->Start = i;
    outside.SetNextBlock(list.First());
    list.First()->SetLogicalHeight(30);
    list.Delete(3);
    list.CreateBlock(&p)->Start = 5;
    EXPECT_EQ(starts(), "1 2 3 5");
    TQzLineBlock* const third = list[2];
    std::set<TQzLineBlock*> made;
    for (int i = 0; i < list.Count(); ++i)
        made.insert(list[i]);
    EXPECT_EQ(made.size(), 4u);
    EXPECT_EQ(list.First()->LogicalHeight(), 30);
    list.Delete(1);
    list.Add(new TQzLineBlock());
    list.Last()->Start = 6;
    EXPECT_EQ(starts(), "1 3 5 6");
    EXPECT_EQ(list[1], third);
    EXPECT_EQ(list.List()[3], list.Last());
    EXPECT_EQ(list.First()->LogicalHeight(), 30);
    list.Clear();
    EXPECT_EQ(outside.NextBlock(), nullptr);
    // Cleared while still in order, a list unlinks its blocks as well.
    for (int i = 1; i <= 2; ++i)
        list.CreateBlock(&p)->Start = i;
    outside.SetNextBlock(list.First());
    list.First()->SetNextBlock(list.Last());
    list.Clear();
    EXPECT_EQ(outside.NextBlock(), nullptr);
}

// A list keeps one height and ascent for its first block and one for the
// others. The words of a text all take their font's; the start and end
// blocks of an inline box keep their own sizes across the line, which in
// vertical text are the box's two sides.
TEST(LineBlocks, SizesKeptByTheList)
{
    auto doc = LaidOut(u"<p id=p style=\"width: 60px\">one two three four</p>"
                       u"<div style=\"writing-mode: vertical-rl\"><span id=s>ab</span></div>",
        u"#s { padding-left: 3px; padding-right: 9px; border: 0 }");
    TElement& text = *ById(*doc, "p").Elements().GetElement(0);
    ASSERT_GT(text.LineBlocks.Count(), 2);
    const TQzLineBlock& first = *text.LineBlocks[0];
    EXPECT_GT(first.LogicalHeight(), 0);
    EXPECT_GT(first.Ascent(), 0);
    for (int i = 1; i < text.LineBlocks.Count(); ++i) {
        EXPECT_EQ(text.LineBlocks[i]->LogicalHeight(), first.LogicalHeight()) << i;
        EXPECT_EQ(text.LineBlocks[i]->Ascent(), first.Ascent()) << i;
    }
    TElement& s = ById(*doc, "s");
    ASSERT_EQ(s.LineBlocks.Count(), 2);
    EXPECT_TRUE(s.Flags.Contains(efVertical));
    EXPECT_EQ(s.LineBlocks[0]->XSize(), 3);
    EXPECT_EQ(s.LineBlocks[1]->XSize(), 9);
    EXPECT_EQ(s.LineBlocks[0]->Ascent(), s.LineBlocks[1]->Ascent());

    // The first block sized alone keeps its size; a block made in the
    // first or second place starts from none.
    TQzLineBlocks& list = ById(*doc, "p").LineBlocks;
    TElement& p = ById(*doc, "p");
    list.Clear();
    TQzLineBlock* b0 = list.CreateBlock(&p);
    TQzLineBlock* b1 = list.CreateBlock(&p);
    b0->SetLogicalHeight(30);
    b0->SetAscent(20);
    b1->SetLogicalHeight(12);
    b1->SetAscent(8);
    EXPECT_EQ(b0->LogicalHeight(), 30);
    EXPECT_EQ(b0->Descent(), 10);
    EXPECT_EQ(b1->Ascent(), 8);
    list.Delete(1);
    EXPECT_EQ(list.CreateBlock(&p)->LogicalHeight(), 0);
    EXPECT_EQ(b0->Ascent(), 20);
    // Growing the list moves the sizes along.
    for (int i = 0; i < 20; ++i)
        list.CreateBlock(&p);
    EXPECT_EQ(b0->LogicalHeight(), 30);
    list.Clear();
    // A block of no element keeps nothing.
    TQzLineBlock loose;
    loose.SetLogicalHeight(5);
    EXPECT_EQ(loose.LogicalHeight(), 0);
}

TEST(LineBlocks, NavigationEntersAndLeavesNestedFlows)
{
    auto doc = LaidOut(u"<p id=p>a<span id=ib style='display:inline-block'>b c</span>d</p>");
    TElement& ib = ById(*doc, "ib");
    TQzLineBlock* a = TextOf(*doc, "p").FirstRun();
    TQzLineBlock* d = TextOf(*doc, "p", 2).FirstRun();
    TQzLineBlock* b = TextOf(*doc, "ib").FirstRun();
    std::string forward;
    for (TQzLineBlock* x = a; x; x = x->Next())
        forward += Name(x) + " ";
    EXPECT_EQ(forward, "a span b _ c d ");
    // Back from the nested flow's first block skips the inline-block's own
    // block; back from the block after it lands on its innermost last one.
    EXPECT_EQ(b->Previous(), a);
    EXPECT_EQ(Name(d->Previous()), "c");
    EXPECT_EQ(Name(ib.FirstRun()->Last()), "c");
    EXPECT_EQ(a->Previous(), nullptr);
}

TEST(LineBlocks, NextVisibleSkipsWhatTakesNoPlaceInTheLine)
{
    auto doc = LaidOut(u"<p id=p>a <i>  </i><span style='float:left'>f <b>g</b></span>"
                       u"<span style='position:absolute'>x</span><br>b</p>");
    TQzLineBlock* a = TextOf(*doc, "p").FirstRun();
    TQzLineBlock* space = a->NextBlock();
    ASSERT_EQ(Name(space), "_");
    EXPECT_EQ(space, a->NextVisible());
    // Markers, the float with its text and the absolute box are passed; a
    // line break is not.
    EXPECT_EQ(Name(space->NextVisible()), "br");
    EXPECT_EQ(Name(space->NextVisible()->NextVisible()), "b");
    space->Flags.Include(trfHidden);
    EXPECT_EQ(Name(a->NextVisible()), "br");
    space->Flags.Exclude(trfHidden);
    space->Count = 0; // an empty text run
    EXPECT_EQ(Name(a->NextVisible()), "br");
    // Inside the float its own text is visible.
    TQzLineBlock* f = dynamic_cast<TElement&>(*ById(*doc, "p").GetNode(2)->GetNode(0)).FirstRun();
    EXPECT_EQ(Name(f->NextVisible()), "_");
    EXPECT_EQ(Name(f->NextVisible()->NextVisible()), "g");
}

TEST(LineBlocks, LinesOfBlocks)
{
    auto doc = LaidOut(u"<p id=p>ab cd<qzimg id=img></qzimg><br>ef</p>");
    TElement& t = TextOf(*doc, "p");
    TQzLineBlock* ab = t.LineBlocks[0];
    TQzLineBlock* cd = t.LineBlocks[2];
    // A line that ends in a break after an image ends at the break.
    EXPECT_EQ(Name(ab->LineEnd()), "br");
    EXPECT_EQ(Name(cd->LineStart()), "ab");
    EXPECT_EQ(ab->FullLineText(), u"ab cd");
    // Two lines: the second starts at "cd".
    cd->Line = 1;
    ById(*doc, "img").FirstRun()->Line = 1;
    EXPECT_EQ(Name(ab->LineEnd()), "_");
    EXPECT_EQ(Name(cd->LineStart()), "cd");
    EXPECT_EQ(Name(cd->WrappedLineStart()), "ab");
    EXPECT_EQ(t.EndLine(), 1);
    // The last blocks hidden: the line of the last visible one; all
    // hidden: the first block's.
    cd->Flags.Include(trfHidden);
    EXPECT_EQ(t.EndLine(), 0);
    // Blocks by line.
    EXPECT_EQ(t.LineBlocks.GetLineBlock(1), cd);
    EXPECT_EQ(t.LineBlocks.GetLineBlock(5), nullptr);
    // Nearest to x: blocks at 0..40, 40..60 and 60..100 on line 0.
    cd->Line = 0;
    cd->Flags.Exclude(trfHidden);
    t.LineBlocks[1]->Left = 40;
    cd->Left = 60;
    EXPECT_EQ(ab->Nearestto(70), cd);
    EXPECT_EQ(ab->Nearestto(-5), ab);
    EXPECT_EQ(ab->Nearestto(50), t.LineBlocks[1]);
}

TEST(LineBlocks, SameLineAcrossNestedFlows)
{
    auto doc = LaidOut(u"<p id=p>a<span id=ib style='display:inline-block'>b<br>c</span>d</p>"
                       u"<div id=d>e<p>f</p></div>");
    TQzLineBlock* a = TextOf(*doc, "p").FirstRun();
    TQzLineBlock* b = TextOf(*doc, "ib").FirstRun();
    TQzLineBlock* c = TextOf(*doc, "ib", 2).FirstRun();
    c->Line = 1;
    EXPECT_TRUE(a->SameLine(b));
    EXPECT_TRUE(b->SameLine(a));
    EXPECT_FALSE(a->SameLine(c));
    ById(*doc, "ib").FirstRun()->Line = 1; // the inline-block on the next line
    EXPECT_TRUE(a->SameLine(TextOf(*doc, "p", 2).FirstRun()));
    EXPECT_FALSE(a->SameLine(b));
    // A block between: never the same line.
    TQzLineBlock* e = TextOf(*doc, "d").FirstRun();
    TQzLineBlock* f = dynamic_cast<TElement&>(*ById(*doc, "d").GetNode(1)->GetNode(0)).FirstRun();
    EXPECT_FALSE(e->SameLine(f));
}

TEST(LineBlocks, WordsOverRuns)
{
    auto doc = LaidOut(u"<p id=p>abc123</p><p id=q>123abc</p>");
    TTextElement& p = TextOf(*doc, "p");
    TTextElement& q = TextOf(*doc, "q");
    TQzLineBlock* digits = p.SplitBlockAtChar(p.LineBlocks[0], 3);
    TQzLineBlock* letters = q.SplitBlockAtChar(q.LineBlocks[0], 3);
    TQzWord w;
    // Forward over digits, backward only over letters.
    ASSERT_TRUE(digits->GetWord(w));
    EXPECT_EQ(w.Text(), u"abc123");
    ASSERT_TRUE(letters->GetWord(w));
    EXPECT_EQ(w.Text(), u"abc");
    EXPECT_EQ(w.StartBlock, letters);
    TQzLineBlock space;
    space.Flags = { trfText, trfSpace };
    EXPECT_FALSE(space.GetWord(w));
}

TEST(LineBlocks, SelectWordAtStopsAtDelimiters)
{
    const struct {
        const char16_t* Text;
        int Pos;
        int Start, End; // 0 0: nothing selected
    } cases[] = {
        { u"foo-bar", 2, 1, 4 },
        { u"foo-bar", 6, 5, 8 },
        { u"foo bar", 4, 0, 0 }, // on a space
        { u"foo bar", 5, 5, 8 },
        { u"x\u2026yz", 3, 3, 5 },
    };
    for (const auto& c : cases) {
        auto doc = LaidOut(u"<p id=p>" + plat::String(c.Text) + u"</p>");
        TElement& t = TextOf(*doc, "p");
        TQzLineBlock* b = BlockAt(t, c.Pos);
        ASSERT_NE(b, nullptr) << U8(c.Text);
        b->SelectWordAt(c.Pos, true, true);
        const TDocSelection& s = *doc->Selection;
        if (c.Start == 0) {
            EXPECT_TRUE(s.Empty()) << U8(c.Text) << " at " << c.Pos;
            continue;
        }
        EXPECT_EQ(s.StartElement, &t);
        EXPECT_EQ(s.EndElement, &t);
        EXPECT_EQ(s.StartPos, c.Start) << U8(c.Text) << " at " << c.Pos;
        EXPECT_EQ(s.EndPos, c.End) << U8(c.Text) << " at " << c.Pos;
    }
}

TEST(LineBlocks, WordsOfAnElementAndTheirPositions)
{
    auto doc = LaidOut(u"<p id=p>ab <b>cd</b>ef gh</p>");
    TElement& p = ById(*doc, "p");
    TQzWord w;
    std::vector<std::string> words;
    for (bool found = p.GetFirstWord(w); found; found = p.GetNextSiblingWord(w, true))
        words.push_back(U8(w.Text()));
    EXPECT_EQ(words, (std::vector<std::string> { "ab", "cdef", "gh" }));
    ASSERT_TRUE(p.GetFirstWord(w));
    ASSERT_TRUE(p.GetNextSiblingWord(w, true));
    EXPECT_EQ(w.StartPosition(), 4);
    EXPECT_EQ(w.EndPosition(), 7);
    w.Select();
    const TDocSelection& s = *doc->Selection;
    EXPECT_EQ(s.StartElement, w.StartBlock->E);
    EXPECT_EQ(s.StartPos, 1);
    EXPECT_EQ(s.EndElement, w.EndBlock->E);
    EXPECT_EQ(s.EndPos, 3);
    EXPECT_TRUE(w.InSelection());
    TQzWord first;
    p.GetFirstWord(first);
    EXPECT_FALSE(first.InSelection());
}

TEST(LineBlocks, SpellCheckMarksRejectedWords)
{
    auto doc = LaidOut(u"<p id=p>good bda 9lives</p>");
    TElement& p = ById(*doc, "p");
    // Without a handler only the element is marked checked.
    p.ProcessSpellcheck();
    EXPECT_TRUE(p.Flags.Contains(efSpellChecked));
    std::vector<std::string> asked;
    doc->OnSpellCheck = [&](TElement*, const plat::String& Word) {
        asked.push_back(U8(Word));
        return Word != u"bda";
    };
    p.ProcessSpellcheck();
    EXPECT_TRUE(asked.empty()); // SpellChecking is off
    doc->SpellChecking = true;
    p.ProcessSpellcheck();
    EXPECT_EQ(asked, (std::vector<std::string> { "good", "bda" }));
    TElement& t = TextOf(*doc, "p");
    EXPECT_FALSE(BlockAt(t, 1)->Has(trfSpellIncorrect));
    EXPECT_TRUE(BlockAt(t, 6)->Has(trfSpellIncorrect));
}

} // namespace
} // namespace qz::test
