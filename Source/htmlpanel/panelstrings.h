#pragma once
// The panel's source lists (HTML, Styles, Script): lines of text whose
// every change fires OnChange, so that the panel rebuilds its document.

#include <functional>
#include <vector>

#include "platform/text/ustring.h"

namespace qz {

enum class TQzListEncoding : uint8_t { Default, UTF8, UTF16 };

class TQzPanelStrings {
public:
    std::function<void()> OnChange;

    plat::String Text() const;
    // Lines split at CR LF, LF or CR.
    void SetText(plat::StringView Value);
    void Add(const plat::String& Line);
    void Clear();
    void Assign(const TQzPanelStrings& Other) { SetText(Other.Text()); }
    int Count() const { return int(FLines.size()); }
    const plat::String& operator[](int I) const { return FLines[size_t(I)]; }
    // Reads the file, decoded by its byte-order mark (UTF-8 without one)
    // and records which it was; the file's errors propagate and the lines
    // stay as they were.
    void LoadFromFile(const plat::String& FileName);
    // The file's text as LoadFromFile decodes it, without the lines.
    static plat::String ReadFile(const plat::String& FileName, TQzListEncoding& Encoding);
    TQzListEncoding Encoding() const { return FEncoding; }

private:
    std::vector<plat::String> FLines;
    TQzListEncoding FEncoding = TQzListEncoding::Default;
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
};

} // namespace qz
