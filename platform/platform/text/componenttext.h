#pragma once
// The text form of components, as applications write hosted controls into
// markup:
//
//     object Edit1: TEdit
//       Text = 'Hello'#13#10'world'
//       MaxLength = 20
//       Align = alClient
//       ReadOnly = True
//     end
//
// ("inherited" or "inline" may stand for "object"; the name may be left
// out). Values are integers (decimal or $hex), floats, quoted strings with
// #nnn character codes joined by "+", identifiers, sets [a, b] and lists
// ( ... ). Reading sets the component's published properties through the
// run-time type information; it never runs code of the text's choosing
// beyond the constructor its caller's resolver agrees to.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace plat {

// Text that is not component text: "Line N: " and what was wrong.
PLAT_DECLARE_EXCEPTION(EParserError, Exception)

struct TComponentValue {
    enum TKind : uint8_t { cvInteger, cvFloat, cvString, cvIdent, cvSet, cvList };
    TKind Kind = cvInteger;
    int64_t Int = 0;
    double Float = 0;
    // The string, or the identifier.
    String Text;
    // A set's identifiers; a list's items.
    std::vector<String> Names;
    std::vector<TComponentValue> Items;
};

struct TComponentText {
    String Name, ClassName;
    std::vector<std::pair<String, TComponentValue>> Properties;
    std::vector<TComponentText> Children;
};

TComponentText ParseComponentText(StringView Text);

// Makes the object of a class name; nullptr refuses the class.
using TComponentResolver = std::function<std::unique_ptr<TObject>(StringView ClassName)>;

// Reads Text into Instance: EParserError for text that does not parse;
// EReadError "Error reading <name>.<property>: ..." for a property the
// class does not publish or a value that does not fit it, and for nested
// components, which have nowhere to go.
void ReadComponent(StringView Text, TObject& Instance);
// The same into a new object of the class named in the text, made by
// Resolve; nil when Resolve refuses the class.
std::unique_ptr<TObject> ReadNewComponent(StringView Text, const TComponentResolver& Resolve);

} // namespace plat
