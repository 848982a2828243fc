#pragma once
// The form fields' controls on real toolkit controls of the panel's window:
// IQzEditBox, IQzNumberBox, IQzComboBox, IQzMemo and IQzDateTimePicker over
// the window host's controls, so that keyboard, input methods and
// accessibility come with them.

#include <memory>

#include "htmldraw/forms/widgets.h"
#include "platform/host/host.h"

namespace qz {

// The control of ClassName ("TEdit", "TNumberBox", "TComboBox", "TMemo",
// "TDateTimePicker") on Window; nil for any other class.
std::unique_ptr<IQzControl> CreateHostedControl(plat::IHostWindow& Window, plat::StringView ClassName);

} // namespace qz
