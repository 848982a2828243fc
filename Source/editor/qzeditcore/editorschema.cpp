/*
 * Decides whether an element may be created under a parent by walking the schema tree afresh at
 * each question. CanAddTag finds the parent's top-level declaration, takes the first element
 * inside its complexType and hands it to Choice, Group or Sequence, which check the limits against
 * the parent's present children. Choice and Group call each other to follow references, with Depth
 * counting the steps. The constructor fixes fRoot once, and the queries only read.
 */
#include "qzeditcore/editorschema.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// Group references may name each other; a chain this deep is a loop.
constexpr int kMaxGroupDepth = 32;

StringView LocalName(const TQzNode& N)
{
    StringView t = N.Tag();
    const size_t colon = t.find(u':');
    return colon == StringView::npos ? t : t.substr(colon + 1);
}

bool IsElement(const TQzNode* N)
{
    // Text has an empty tag, so the emptiness test must come before the look at the first
    // character.
    return N && !N->Tag().empty() && N->Tag()[0] != u'!' && N->Tag()[0] != u'?';
}

// Element children only: the text and comments of the schema do not count.
const TQzNode* FirstElement(const TQzNode& N)
{
    for (int i = 0; i < N.Count(); ++i)
        if (IsElement(N.GetNode(i)))
            return N.GetNode(i);
    return nullptr;
}

int ElementCount(const TQzNode& N)
{
    int n = 0;
    for (int i = 0; i < N.Count(); ++i)
        if (IsElement(N.GetNode(i)))
            ++n;
    return n;
}

// A limit that is a number; absent, empty and "unbounded" are none.
bool Limit(const TQzNode& N, int& Max)
{
    // Max is written only on the way to true; after false it keeps the caller's value.
    const String& v = N.GetAttribute(u"maxOccurs");
    if (v.empty() || v == u"unbounded")
        return false;
    Max = plat::StrToInt(v);
    return true;
}

} // namespace

TQzEditorSchema::TQzEditorSchema(const String& ASchema)
    : fSchema(std::make_unique<TQzXMLNode>(ASchema))
{
    // The text is read into a document node whose element is the schema.
    fRoot = fSchema.get();
    // With no element child at all, fRoot stays on the document node, TopLevel finds nothing and
    // every tag is allowed.
    if (!IsElement(fRoot) || fRoot->Tag() != fNS + u"schema")
        for (int i = 0; i < fSchema->Count(); ++i)
            if (IsElement(fSchema->GetNode(i))) {
                fRoot = fSchema->GetNode(i);
                break;
            }
}

TQzEditorSchema::~TQzEditorSchema() = default;

const TQzNode* TQzEditorSchema::TopLevel(StringView Kind, StringView Name) const
{
    const String tag = fNS + String(Kind);
    for (int i = 0; i < fRoot->Count(); ++i) {
        const TQzNode* n = fRoot->GetNode(i);
        if (n->Tag() == tag && n->GetAttribute(u"name") == Name)
            return n;
    }
    return nullptr;
}

bool TQzEditorSchema::CanAddTag(const TQzNode* ParentNode, StringView ATag) const
{
    if (!ParentNode)
        return true;
    const TQzNode* decl = TopLevel(u"element", ParentNode->Tag());
    if (!decl)
        return true;
    const TQzNode* type = FirstElement(*decl);
    if (!type || type->Tag() != fNS + u"complexType")
        return true;
    // Only the first element counts: a complexType that opens with an attribute, say, falls
    // through to the last line and permits everything.
    const TQzNode* model = FirstElement(*type);
    if (!model)
        return true;
    const StringView kind = LocalName(*model);
    if (kind == u"choice")
        return Choice(*model, ParentNode, ATag, 0);
    if (kind == u"group")
        return Group(*model, ParentNode, ATag, 0);
    if (kind == u"sequence")
        return Sequence(*model, ParentNode, ATag);
    return true;
}

bool TQzEditorSchema::Choice(const TQzNode& C, const TQzNode* Parent, StringView Tag, int Depth) const
{
    int max = 0;
    // Children of all tags count together: with maxOccurs 3 and three elements present, a fourth
    // is refused even if its tag is listed below.
    if (Limit(C, max) && ElementCount(*Parent) >= max)
        return false; // the parent is full, whatever the tag
    for (int i = 0; i < C.Count(); ++i) {
        const TQzNode* p = C.GetNode(i);
        if (!IsElement(p))
            continue;
        const StringView kind = LocalName(*p);
        if (kind == u"element" && p->GetAttribute(u"ref") == Tag)
            return true;
        if (kind == u"group" && Group(*p, Parent, Tag, Depth + 1))
            return true;
    }
    return false;
}

bool TQzEditorSchema::Group(const TQzNode& G, const TQzNode* Parent, StringView Tag, int Depth) const
{
    // CanAddTag starts at 0 and each nested reference adds 1, so depth 32 is still followed and 33
    // ends a loop with a refusal.
    if (Depth > kMaxGroupDepth)
        return false;
    const TQzNode* group = TopLevel(u"group", G.GetAttribute(u"ref"));
    if (!group)
        return false;
    const TQzNode* first = FirstElement(*group);
    if (!first || LocalName(*first) != u"choice")
        return false;
    return Choice(*first, Parent, Tag, Depth);
}

bool TQzEditorSchema::Sequence(const TQzNode& S, const TQzNode* Parent, StringView Tag) const
{
    // The first particle naming the tag decides: with maxOccurs 2 and one copy present, 1 < 2
    // allows another. The position among the siblings is not checked.
    for (int i = 0; i < S.Count(); ++i) {
        const TQzNode* p = S.GetNode(i);
        if (!IsElement(p) || LocalName(*p) != u"element" || p->GetAttribute(u"ref") != Tag)
            continue;
        int max = 0;
        if (Limit(*p, max))
            return Parent->Countof(Tag) < max;
        return true;
    }
    return false;
}

} // namespace qz
