#pragma once
// The small types of the editor control: its option set, the caret record,
// the kinds of undo steps, the template display modes and its error class.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/enumset.h"
#include "platform/core/exceptions.h"
#include "platform/text/ustring.h"

namespace qz {

class THtmlEditor;
class TElement;

class EHtmlEditorException : public plat::Exception {
public:
    using Exception::Exception;
};

enum TQzEditorOption : uint8_t {
    eoCaretVisible,
    eoSelectionDisabled,
    // Keeps its bit so that stored option values keep their meaning; the
    // caret is not animated.
    eoAnimateCaret,
    eoEmbedDroppedImages,
    eoEmbedPastedImages,
    eoEmbedPastedStyles,
    eoClearPastedFormatting,
    eoProportionalImageResize,
    eoAddColMarks,
    eoAddRowMarks,
    eoUrlDetection,
    eoEnterSoftBreak,
    eoSelectionToolbar,
    eoHighlightCurrentBlock,
    eoPasteTextAsPara,
    eoPasteTextBlockAsPara,
    eoContextToolbar,
    eoDisableBlockJoinOnPaste
};
using TQzEditorOptions = plat::TEnumSet<TQzEditorOption, uint32_t>;

// Plain text (escaped for HTML already) as lines or paragraphs, as the
// paste options ask; a line ends with CR LF, LF or CR.
plat::String PlainTextToHTML(plat::String S, TQzEditorOptions Options);

// $3305: caret visible, animated caret, column and row marks, selection
// toolbar, current block highlighted.
TQzEditorOptions DefaultEditorOptions();

enum TQzTemplateMode : uint8_t { qtmName, qtmCaption, qtmValue };

enum TQzEditorOperation : uint8_t { eopOther, eopTyping, eopBackspace, eopAutocorrect };

// Letter case of selected text: sentence case, lower, upper, the first
// letter of every word upper, and swapping each letter's case.
// Typed text replaced when its last key is typed: Template (compared
// ignoring case) becomes Value; a Block ("ul", "ol", "blockquote") item
// works only at a line's start and then makes that block, with Attributes
// on it.
struct TQzAutoreplaceItem {
    char16_t Key = 0;
    plat::String Template, Value, Block, Attributes;
};

enum TTextCaseAction : uint8_t { tcaSentense, tcaLower, tcaUpper, tcaFirstUpper, tcaChangeCase };

struct TQzCaret {
    // Document pixels relative to the visible area's top-left corner.
    int32_t X = 0, Y = 0;
    int32_t CurrentChar = 0;
    // The remembered document x of vertical moves.
    int32_t UserX = 0;
    int32_t Height = 16;
    bool SelectRight = false;
};

// An address that would run script where a page shows it (javascript:,
// vbscript:, an HTML data URL), whatever its letter case and blanks.
bool IsScriptAddress(const plat::String& Url);
// "png" for PNG bytes, "jpeg", "gif", "bmp", by their first bytes; empty
// for a format a page does not show (a data address then names it a
// bitmap).
plat::String ImageFormatOf(const std::vector<uint8_t>& B);

using TEditorActionEvent = std::function<void(THtmlEditor& Editor, void* Action)>;
using TWordCorrectionEvent = std::function<bool(TElement* E, const plat::String& AWord, plat::String& NewWord)>;
using TQzSurrogatePairEvent = std::function<bool(THtmlEditor& Sender, char16_t cHigh, char16_t cLow)>;
// What a paste is about to insert: the prepared HTML, or a picture's bytes
// (Handled keeps the picture out of the document).
using TQzPrepareClipboardEvent = std::function<void(plat::String& ClipboardHTML)>;
using TQzPrepareClipboardImageEvent = std::function<void(THtmlEditor& Sender, std::vector<uint8_t>& ClipboardImage)>;
using TQzPrepareClipboardImageExEvent
    = std::function<void(THtmlEditor& Sender, std::vector<uint8_t>& ClipboardImage, bool& Handled)>;

} // namespace qz
