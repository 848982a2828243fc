/*
 * Sets up an editor ready for input: it starts the drawing library, creates the window, puts the
 * editor in it, loads the MathML, then focuses it with the caret at the line start.
 */
#pragma once
// An equation editor in a window of the headless host, focused, with a
// formula.

#include <gtest/gtest.h>

#include "platform/host/headless.h"
#include "qzcanvasdx/dxunit.h"
#include "qzmatheditor/qzmatheditor.h"

namespace qz::test {

struct TMathEditorFixture {
    // Declared before Form and Ed, so it is destroyed last; Ed goes first.
    plat::THeadlessHost Host;
    std::unique_ptr<plat::IHostWindow> Form;
    std::unique_ptr<TQzMathEditor> Ed;

    explicit TMathEditorFixture(const plat::String& MathML = u"<math><mi>x</mi></math>")
    {
        QzCanvasDXEnsureStarted();
        Form = Host.CreateWindow(nullptr, 600, 300);
        Ed = std::make_unique<TQzMathEditor>(&Host);
        Ed->SetBounds(0, 0, 600, 260);
        Ed->SetParent(Form.get());
        Ed->SetMathML(MathML);
        Host.ProcessMessages();
        Ed->Window()->SetFocus();
        Ed->CaretLineStart();
    }
    plat::THeadlessWindow& Win() { return static_cast<plat::THeadlessWindow&>(*Ed->Window()); }
    // Empty when the editor has no document.
    plat::String XML() { return Ed->Doc() ? Ed->Doc()->XML() : plat::String(); }
};

} // namespace qz::test
