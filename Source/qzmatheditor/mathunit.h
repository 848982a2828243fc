#pragma once
// Starting the equation editor unit: from then on the HTML editor opens
// formulas of its documents in the equation editor.

namespace qz {

class IQzFormulaEditor;
class TQzMathEditor;

void QzMathEditorEnsureStarted();
// The control behind the HTML editor's open formula editor; nil for none
// or another kind.
TQzMathEditor* AsMathEditor(IQzFormulaEditor* E);

} // namespace qz
