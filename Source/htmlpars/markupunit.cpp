/*
 * Keeps the colour and entity tables in one function-local static and hands out read-only views of
 * it. Building it also registers THtmlNode::ReDecodeTree with THtmlParser, whose ReDecodeAll skips
 * the tree while no walk is set. The spans and references returned stay valid until that static is
 * destroyed.
 */
#include "htmlpars/markupunit.h"

#include "htmlpars/tree/htmlnode.h"
#include "htmlpars/parse/htmlparser.h"
#include "qzdictionary/stringhash.h"

namespace qz {

namespace {

// Members come up in declaration order (the unit's start-up order) and go
// in the reverse one.
struct TMarkupUnit {
    // 1. Character tables.
    std::vector<TColorPair> NamedColors = detail::MakeNamedColorPairs();
    std::vector<TColorPair> SystemColors = detail::MakeSystemColorPairs();
    // 2. Entities.
    std::vector<THtmlEntity> Entities = detail::MakeHtmlEntities();
    TQzEntityDictionary EntityDictionary { Entities };
    TQzEntityReverseDictionary EntityReverseDictionary { Entities };
    // 3. Named colours.
    TQzColorDictionary ColorDictionary { int(NamedColors.size()), &RSHash };

    // 5. The node tree's re-decoding walk in the item parser.
    bool OwnsReDecodeTree = false;

    TMarkupUnit()
    {
        // The dictionary is given addresses of the vector's own elements, so NamedColors must not
        // grow or be reassigned afterwards.
        for (TColorPair& pair : NamedColors)
            ColorDictionary.Add(&pair);
        if (!THtmlParser::ReDecodeTreeProc()) {
            THtmlParser::SetReDecodeTreeProc(&THtmlNode::ReDecodeTree);
            OwnsReDecodeTree = true;
        }
    }
    ~TMarkupUnit()
    {
        // The second test leaves alone a walk that someone else installed after start-up.
        if (OwnsReDecodeTree && THtmlParser::ReDecodeTreeProc() == &THtmlNode::ReDecodeTree)
            THtmlParser::SetReDecodeTreeProc(nullptr);
    }
    // A copy would carry OwnsReDecodeTree along, and its destructor would unhook the walk too
    // early.
    TMarkupUnit(const TMarkupUnit&) = delete;
    TMarkupUnit& operator=(const TMarkupUnit&) = delete;
};

const TMarkupUnit& MarkupUnit()
{
    // Initialised once even under concurrent first calls; if construction throws, the next call
    // tries again.
    static const TMarkupUnit unit;
    return unit;
}

} // namespace

void StartMarkupUnit()
{
    MarkupUnit();
}

std::span<const TColorPair> NamedColors()
{
    return MarkupUnit().NamedColors;
}

std::span<const TColorPair> SystemColors()
{
    return MarkupUnit().SystemColors;
}

const TQzColorDictionary& NamedColorDictionary()
{
    return MarkupUnit().ColorDictionary;
}

std::span<const THtmlEntity> HtmlEntities()
{
    return MarkupUnit().Entities;
}

const TQzEntityDictionary& EntityDictionary()
{
    return MarkupUnit().EntityDictionary;
}

const TQzEntityReverseDictionary& EntityReverseDictionary()
{
    return MarkupUnit().EntityReverseDictionary;
}

} // namespace qz
