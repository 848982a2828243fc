/*
 * Runs each text case action over a selection and compares the resulting markup. A table row gives
 * the page, the selection's two ends, the action and the expected body, and Check carries it out.
 */
#include "changetest.h"

namespace qz::test {

TEST(EditorTextCase, Actions)
{
    // Captures the action by value, since the returned callable outlives this call.
    const auto with = [](TTextCaseAction a) { return [a](TEditorFixture& f) { f.Ed->SetSelectionCase(a); }; };
    // Positions count from 1, before the first letter. In "alpha beta" a selection from 1 to 9
    // ends after "be": first-upper still capitalises Beta, while upper case stops there and gives
    // "ALPHA BEta". Words run across elements, so "cd" after "ab" is no word start.
    const TChangeCase cases[] = {
        { "first upper on two words", u"<p>alpha beta</p>", u"alpha", 1, u"alpha", 11, with(tcaFirstUpper),
            u"<p>Alpha Beta</p>" },
        { "sentences keep one capital each", u"<p>ONE TWO. THREE FOUR.</p>", u"ONE", 1, u"ONE", 22,
            with(tcaSentense), u"<p>One two. Three four.</p>" },
        { "only a full stop ends a sentence", u"<p>wow! such</p>", u"wow", 1, u"wow", 10, with(tcaSentense),
            u"<p>Wow! such</p>" },
        { "a selection ending inside a word takes the whole word", u"<p>alpha beta</p>", u"alpha", 1, u"alpha", 9,
            with(tcaFirstUpper), u"<p>Alpha Beta</p>" },
        { "but upper case only the selected letters", u"<p>alpha beta</p>", u"alpha", 1, u"alpha", 9,
            with(tcaUpper), u"<p>ALPHA BEta</p>" },
        { "lower across elements", u"<p>AB<b>CD</b>EF</p>", u"AB", 2, u"EF", 2, with(tcaLower),
            u"<p>Ab<b>cd</b>eF</p>" },
        { "a word continued in the next element is not a word start", u"<p>ab<b>cd ef</b></p>", u"cd", 1, u"cd",
            6, with(tcaFirstUpper), u"<p>ab<b>cd Ef</b></p>" },
        { "after a stop in the text before", u"<p>end. <i>next word</i></p>", u"next", 1, u"next", 10,
            with(tcaSentense), u"<p>end. <i>Next word</i></p>" },
        { "swapping", u"<p>aBc</p>", u"aBc", 1, u"aBc", 4, with(tcaChangeCase), u"<p>AbC</p>" },
        { "nothing to change leaves no step", u"<p>ABC</p>", u"ABC", 1, u"ABC", 4, with(tcaUpper), nullptr },
    };
    for (const TChangeCase& c : cases)
        Check(c);
}

} // namespace qz::test
