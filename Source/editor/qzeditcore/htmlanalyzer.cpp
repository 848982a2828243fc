/*
 * Brings a parsed fragment into one of two shapes in the constructor, then answers each question
 * by walking the tree afresh. Either a single top element is folded into the root, or the root
 * stays an untagged container; RootIsContainer tells the two apart, and most queries must handle
 * both. The rewriting methods change the same tree, so answers and node pointers taken before them
 * may no longer hold. All nodes belong to fNode.
 */
#include "qzeditcore/htmlanalyzer.h"

#include <array>

namespace qz {

using plat::String;
using plat::StringView;
using TT = THTMLTokenType;

namespace {

constexpr std::array<StringView, 36> kBlockTags = { u"div", u"p", u"li", u"ul", u"ol", u"html", u"address",
    u"blockquote", u"body", u"dd", u"dl", u"dt", u"fieldset", u"form", u"frame", u"frameset", u"h1", u"h2", u"h3",
    u"h4", u"h5", u"h6", u"noframes", u"center", u"dir", u"hr", u"menu", u"pre", u"td", u"th", u"tr", u"table",
    u"thead", u"tbody", u"tfoot", u"caption" };

bool HasTag(const TQzNode* N)
{
    return N && !N->Tag().empty();
}

// With nbsp, only space, tab, CR, LF and U+00A0 are blank; without it, every character up to
// U+0020 is, and U+00A0 counts as content. An empty text is blank either way.
bool IsBlankText(StringView s, bool nbsp)
{
    for (char16_t c : s)
        if (!(c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || (nbsp && c == 0xA0) || (!nbsp && c <= u' ')))
            return false;
    return true;
}

bool OneOf(StringView Tag, std::initializer_list<StringView> Tags)
{
    for (StringView t : Tags)
        if (t == Tag)
            return true;
    return false;
}

bool IsHeadingOrP(StringView T)
{
    return OneOf(T, { u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p" });
}

// The next node in document order below Root that is not inside N.
const TQzNode* NextAfterSubtree(const TQzNode* N, const TQzNode* Root)
{
    // Climbs until some ancestor has a next sibling. Stopping at Root keeps the walk inside the
    // fragment, and N == Root gives nullptr.
    for (const TQzNode* n = N; n && n != Root; n = n->Parent())
        if (n->NextSibling())
            return n->NextSibling();
    return nullptr;
}

// N's children in its place in its parent; N freed.
void Unwrap(TQzNode* N)
{
    // The children move out before N is deleted, or they would go with it. N must have a parent.
    static_cast<THtmlNode*>(N)->MoveChildrentoParent(true);
    N->Parent()->DeleteChild(N);
}

} // namespace

THtmlAnalyzer::THtmlAnalyzer(const String& html)
    : THtmlAnalyzer([&html] {
        auto n = std::make_unique<THtmlNode>();
        n->Parse(html);
        return n;
    }())
{
}

// A null Parsed gives an empty container, so fNode is never null after construction.
THtmlAnalyzer::THtmlAnalyzer(std::unique_ptr<THtmlNode> Parsed)
    : fNode(Parsed ? std::move(Parsed) : std::make_unique<THtmlNode>())
{
    THtmlNode& root = *fNode;
    if (root.Count() > 1 && HasTag(root.GetNode(0)) && IsBlockTag(root.GetNode(0)->Tag())) {
        // The blank text a copy leaves after its last block goes.
        while (root.Count() >= 2) {
            // The count of two keeps the first block itself: "<p>a</p>" and a line break shrink to
            // the lone p, which the next step can fold into the root. A trailing no-break space
            // stops the loop.
            TQzNode* last = root.GetNode(root.Count() - 1);
            if (HasTag(last) || !IsBlankText(last->Content(), false))
                break;
            root.DeleteChild(last);
        }
    }
    TQzNode* only = root.Count() == 1 ? root.GetNode(0) : nullptr;
    if (HasTag(only) && only->Tag() != u"!" && only->ClassType() == root.ClassType()) {
        if (const TQzAttributes* a = only->Attributes())
            for (int i = 0; i < a->Count(); ++i)
                root.SetAttr(a->GetName(i), a->GetValue(i));
        // The attributes are read and the tag is copied before Unwrap frees the node. A body
        // becomes an untagged container, though its attributes stay on the root.
        const String tag = only->Tag();
        Unwrap(only);
        root.SetTag(tag == u"body" ? StringView() : StringView(tag));
    } else
        root.SetTag(StringView());
}

THtmlAnalyzer::~THtmlAnalyzer() = default;

bool THtmlAnalyzer::IsBlockTag(StringView Tag)
{
    // The comparison is exact, so tags are expected in lower case.
    for (StringView t : kBlockTags)
        if (t == Tag)
            return true;
    return false;
}

bool THtmlAnalyzer::RootIsContainer() const
{
    return fNode->Tag().empty() || fNode->Tag() == u"body";
}

bool THtmlAnalyzer::NodeHasBlocks(const TQzNode* ANode)
{
    if (!ANode)
        return false;
    // NextNode runs on past the end of ANode's subtree; the HasAsParent test ends the walk there.
    // ANode's own tag is not looked at.
    for (const TQzNode* n = ANode->FirstChildTag(); n && n->HasAsParent(ANode); n = n->NextNode())
        if (IsBlockTag(n->Tag()))
            return true;
    return false;
}

bool THtmlAnalyzer::IsBlockOrHasBlocks(const TQzNode* ANode)
{
    return ANode && (IsBlockTag(ANode->Tag()) || NodeHasBlocks(ANode));
}

bool THtmlAnalyzer::HasBlocks() const
{
    // A block folded into the root is no longer anyone's child, hence the separate test of the
    // root's tag.
    return NodeHasBlocks(fNode.get()) || (IsBlockTag(fNode->Tag()) && fNode->Tag() != u"body");
}

bool THtmlAnalyzer::HasInline() const
{
    // Starts at the root so that a folded "<b>x</b>" counts as inline. Inline elements inside
    // blocks count too, while bare text does not.
    for (const TQzNode* n = fNode.get(); n; n = n->NextNode()) {
        if (n != fNode.get() && !n->HasAsParent(fNode.get()))
            break;
        if (!HasTag(n) || IsBlockTag(n->Tag()))
            continue;
        if (n->TagType == TT::htScript || n->TagType == TT::htStyle || n->TagType == TT::htComment
            || n->TagType == TT::htDirective || n->Tag() == u"!" || n->Tag()[0] == u'?')
            continue;
        return true;
    }
    return false;
}

bool THtmlAnalyzer::HasTableCells() const
{
    for (const TQzNode* n = fNode.get(); n; n = n->NextNode())
        if (n->Tag() == u"td" || n->Tag() == u"th")
            return true;
    return false;
}

bool THtmlAnalyzer::PlainText() const
{
    if (!RootIsContainer())
        return false;
    for (int i = 0; i < fNode->Count(); ++i)
        if (HasTag(fNode->GetNode(i)))
            return false;
    return true;
}

bool THtmlAnalyzer::SingleBlock() const
{
    // The first case arises, for example, when "text<p>a</p>" has lost its leading text: the p was
    // not folded at construction and is now the only child.
    return (fNode->Count() == 1 && IsBlockTag(fNode->GetNode(0)->Tag()))
        || (IsBlockTag(fNode->Tag()) && fNode->Tag() != u"body");
}

String THtmlAnalyzer::LeadingText() const
{
    // Text directly inside a folded block is the block's own content, not loose text, so nothing
    // is reported.
    if (fNode->Count() == 0 || (!RootIsContainer() && SingleBlock()))
        return {};
    String r;
    for (int i = 0; i < fNode->Count() && !HasTag(fNode->GetNode(i)); ++i)
        r += fNode->GetNode(i)->Content();
    return r;
}

String THtmlAnalyzer::TrailingText() const
{
    if (fNode->Count() == 0 || (!RootIsContainer() && SingleBlock()))
        return {};
    // Searches backwards for the start, then appends forwards to keep the order. For a fragment of
    // text alone this is the whole text, the same as LeadingText gives.
    int first = fNode->Count();
    while (first > 0 && !HasTag(fNode->GetNode(first - 1)))
        --first;
    String r;
    for (int i = first; i < fNode->Count(); ++i)
        r += fNode->GetNode(i)->Content();
    return r;
}

THtmlNode* THtmlAnalyzer::FirstNode() const
{
    // An empty container gives the untagged root itself, so the result is not null.
    if (RootIsContainer() && fNode->Count() > 0)
        return static_cast<THtmlNode*>(fNode->GetNode(0));
    return fNode.get();
}

THtmlNode* THtmlAnalyzer::FindNode(StringView Tag) const
{
    return static_cast<THtmlNode*>(fNode->FindNode(Tag));
}

bool THtmlAnalyzer::HasRootTag(StringView Tag) const
{
    for (int i = 0; i < fNode->Count(); ++i)
        if (fNode->GetNode(i)->Tag() == Tag)
            return true;
    return false;
}

void THtmlAnalyzer::DeleteLeadingText()
{
    while (fNode->Count() > 0 && !HasTag(fNode->GetNode(0)))
        fNode->DeleteChild(fNode->GetNode(0));
}

void THtmlAnalyzer::DeleteTrailingText()
{
    while (fNode->Count() > 0 && !HasTag(fNode->GetNode(fNode->Count() - 1)))
        fNode->DeleteChild(fNode->GetNode(fNode->Count() - 1));
}

void THtmlAnalyzer::CheckListItems()
{
    THtmlNode& root = *fNode;
    // The list being filled, or null. Items li, blank, li, p, li become ul(li, blank, li), p,
    // ul(li): any other node closes the list, and blank text before the first item stays where it
    // is.
    TQzNode* open = nullptr;
    int i = 0;
    while (i < root.Count()) {
        TQzNode* c = root.GetNode(i);
        const bool item = c->Tag() == u"li";
        const bool blank = !HasTag(c) && IsBlankText(c->Content(), true);
        if (item && !open) {
            auto ul = std::make_unique<THtmlNode>(String(u"ul"));
            open = ul.release();
            root.Nodes().Insert(i, open);
            open->SetParent(&root);
            // The new list took index i and pushed the item to i + 1; the step makes i point at
            // the item again.
            ++i;
        }
        if (item || (blank && open)) {
            // Extract detaches c without freeing it, so the list can take it over.
            root.Nodes().Extract(c);
            open->AddNode(c);
            continue; // the next child is now at i
        }
        open = nullptr;
        ++i;
    }
}

bool THtmlAnalyzer::MustSplitBlock(const TQzNode* Current) const
{
    const TQzNode* block = Current;
    while (block && !IsBlockTag(block->Tag()))
        block = block->Parent();
    if (!block)
        return false;
    const StringView t = block->Tag();
    // These blocks can take blocks inside them, so the insertion needs no split.
    if (OneOf(t, { u"html", u"body", u"td", u"th", u"table", u"dl", u"dd", u"blockquote", u"ul", u"ol" }))
        return false;
    const bool tHeadingOrP = IsHeadingOrP(t);
    const bool tTakesItems = tHeadingOrP || t == u"li";
    const TQzNode* root = fNode.get();
    for (const TQzNode* n = FirstNode(); n;) {
        const StringView tag = n->Tag();
        if (tTakesItems && (IsHeadingOrP(tag) || tag == u"li" || tag == u"table"))
            return true;
        if (tHeadingOrP && OneOf(tag, { u"ol", u"ul", u"dl", u"blockquote" }))
            return true;
        // A paragraph or heading holds no block of any kind: one left
        // inside it (a box of paragraphs, as an RTF conversion gives)
        // would end the paragraph early wherever the page is read again.
        if (tHeadingOrP && IsBlockTag(tag))
            return true;
        // A block that did not force a split is passed over with its contents: in an li, a div
        // holding a p does not split, though a p at the top does. When the root is itself such a
        // block, the walk ends here.
        if (IsBlockTag(tag)) {
            n = NextAfterSubtree(n, root);
            continue;
        }
        const TQzNode* next = n->NextNode();
        n = next && (next == root || next->HasAsParent(root)) ? next : nullptr;
    }
    return false;
}

void THtmlAnalyzer::RemoveRedundantFormatting(const TQzNode* Context)
{
    if (!Context)
        return;
    // Unwrapping can bring another candidate to the top: in "a<b><i>x</i></b>" the first pass
    // frees the i and the second unwraps it. Each repeat follows the removal of an element, so the
    // loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (TQzNode* c = fNode->FirstChildTag(); c;) {
            // Taken before Unwrap, which frees c.
            TQzNode* next = c->NextSibling();
            const StringView tag = c->Tag();
            // An element with attributes, such as a styled b, may add more than its tag says and
            // is kept.
            const bool bare = !c->Attributes() || c->Attributes()->Count() == 0;
            if (bare && OneOf(tag, { u"i", u"b", u"u", u"s", u"sub", u"sup", u"code" }) && Context->UpTo(tag)) {
                Unwrap(c);
                changed = true;
            }
            while (next && !HasTag(next))
                next = next->NextSibling();
            c = next;
        }
    }
}

} // namespace qz
