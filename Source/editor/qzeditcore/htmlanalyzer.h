#pragma once
// The fragment analyzer: an HTML piece about to be inserted at the caret,
// parsed into a small tree and classified (plain text, inline content,
// blocks, table cells, loose text before and after the blocks), with the
// small rewrites the insertion needs.
//
// After construction the root is the fragment's single top element itself
// (its tag and attributes taken over), or a container without a tag that
// holds the fragment's top-level nodes.

#include <memory>

#include "htmlpars/tree/htmlnode.h"
#include "platform/text/ustring.h"

namespace qz {

class THtmlAnalyzer {
public:
    explicit THtmlAnalyzer(const plat::String& html);
    // A fragment its caller parsed already (and cleaned, say): the tree
    // becomes the analyzer's root as a parse of its markup would.
    explicit THtmlAnalyzer(std::unique_ptr<THtmlNode> Parsed);
    ~THtmlAnalyzer();

    bool HasBlocks() const;
    bool HasInline() const;
    bool HasTableCells() const;
    bool PlainText() const;
    bool SingleBlock() const;
    plat::String LeadingText() const;
    plat::String TrailingText() const;

    THtmlNode* Root() const { return fNode.get(); }
    THtmlNode* FirstNode() const;
    THtmlNode* FindNode(plat::StringView Tag) const;
    bool HasRootTag(plat::StringView Tag) const;
    static bool NodeHasBlocks(const TQzNode* ANode);
    static bool IsBlockTag(plat::StringView Tag);
    static bool IsBlockOrHasBlocks(const TQzNode* ANode);

    void DeleteLeadingText();
    void DeleteTrailingText();
    // Gathers loose list items (and the blank text between them) into "ul"
    // elements.
    void CheckListItems();
    // Whether inserting the fragment at Current must split its block.
    bool MustSplitBlock(const TQzNode* Current) const;
    // Unwraps plain formatting elements (b, i, u, s, sub, sup, code) at the
    // top of the fragment that Context already stands inside.
    void RemoveRedundantFormatting(const TQzNode* Context);

private:
    bool RootIsContainer() const;
    std::unique_ptr<THtmlNode> fNode;
};

} // namespace qz
