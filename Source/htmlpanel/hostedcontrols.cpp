/*
 * Wraps the window host's native controls in the interfaces that a document's form fields use.
 * CreateHostedControl picks a wrapper by class name and hands it a new native control, which the
 * wrapper owns from then on. A shared template forwards bounds, text, focus and colours, and
 * passes native events to handlers that receive the wrapper instead of the native control. Changes
 * go through the virtual Changed, so the date wrapper can parse the entry before its handler hears
 * of it. Settings that must be read back, such as font, colour and limits, are kept in the wrapper
 * beside the native control.
 */
#include "htmlpanel/hostedcontrols.h"

#include <cmath>

#include "htmldraw/forms/listwidgets.h"
#include "platform/text/datetimetext.h"

namespace qz {

namespace {

// The part every hosted control shares, over any control interface I.
template <class I> class THosted : public I {
public:
    // C must not be null, since its events are hooked up at once. The lambdas hold this and look
    // up the wrapper's handlers when an event arrives, so a handler may be assigned or cleared at
    // any later time. The explicit this-> is needed because the handlers belong to the base I, a
    // template parameter, where plain names are not looked up.
    explicit THosted(std::unique_ptr<plat::IHostControl> C) : FC(std::move(C))
    {
        // Calls the virtual method rather than OnChange itself, so that a derived control can
        // filter or interpret the change first.
        FC->OnChange = [this] { this->Changed(); };
        FC->OnEnter = [this] {
            if (this->OnEnter)
                this->OnEnter(*this);
        };
        FC->OnExit = [this] {
            if (this->OnExit)
                this->OnExit(*this);
        };
        FC->OnClick = [this] {
            if (this->OnClick)
                this->OnClick(*this);
        };
        FC->OnMouseMove = [this](plat::TShiftState s, int x, int y) {
            if (this->OnMouseMove)
                this->OnMouseMove(*this, s, x, y);
        };
    }
    TQzDocumentHost* Parent() const override { return FParent; }
    void SetParent(TQzDocumentHost* Value) override { FParent = Value; }
    bool Visible() const override { return FC->Visible(); }
    void SetVisible(bool Value) override { FC->SetVisible(Value); }
    plat::TRect BoundsRect() const override { return FC->Bounds(); }
    void SetBounds(int Left, int Top, int Width, int Height) override
    {
        // The host takes edges instead of a size: left 10, top 20, width 100, height 24 become the
        // rectangle 10, 20, 110, 44.
        FC->SetBounds(plat::TRect(Left, Top, Left + Width, Top + Height));
    }
    plat::String Text() const override { return FC->Text(); }
    void SetText(const plat::String& Value) override { FC->SetText(Value); }
    bool Enabled() const override { return FC->Enabled(); }
    void SetEnabled(bool Value) override { FC->SetEnabled(Value); }
    bool Focused() const override { return FC->Focused(); }
    void SetFocus() override { FC->SetFocus(); }
    plat::String FontName() const override { return FFontName; }
    void SetFontName(const plat::String& Value) override { FFontName = Value, ApplyFont(); }
    int FontSize() const override { return FFontSize; }
    void SetFontSize(int Value) override { FFontSize = Value, ApplyFont(); }
    uint32_t FontColor() const override { return FFontColor; }
    void SetFontColor(uint32_t Value) override { FFontColor = Value, ApplyFont(); }
    uint32_t Color() const override { return FColor; }
    void SetColor(uint32_t Value) override { FColor = Value, FC->SetBackground(Value); }
    bool HasBorder() const override { return FBorder; }
    void SetHasBorder(bool Value) override { FBorder = Value, FC->SetFrame(Value); }

protected:
    virtual void Changed()
    {
        if (this->OnChange)
            this->OnChange(*this);
    }
    // The native control takes name, size and colour in one call, so a change to one of them sends
    // the other two again from the fields.
    void ApplyFont() { FC->SetFont(FFontName, FFontSize, FFontColor); }
    std::unique_ptr<plat::IHostControl> FC;

private:
    TQzDocumentHost* FParent = nullptr;
    plat::String FFontName;
    int FFontSize = 8;
    uint32_t FFontColor = 0xFF000000, FColor = 0xFFFFFFFF;
    bool FBorder = true;
};

class TEditBox : public THosted<IQzEditBox> {
public:
    using THosted::THosted;
    char16_t PasswordChar() const override { return FPassword; }
    void SetPasswordChar(char16_t Value) override { FPassword = Value, FC->SetPasswordChar(Value); }
    plat::String TextHint() const override { return FHint; }
    void SetTextHint(const plat::String& Value) override { FHint = Value, FC->SetPlaceholder(Value); }
    TQzTextAlign Alignment() const override { return FAlign; }
    void SetAlignment(TQzTextAlign Value) override
    {
        FAlign = Value;
        // The host's codes are 0 for left, 1 for right and 2 for centre; a value other than right
        // or centre falls back to left.
        FC->SetAlignment(Value == taRightJustify ? 1 : Value == taCenter ? 2 : 0);
    }
    int MaxLength() const override { return FMax; }
    // A negative limit is stored and passed on as 0, so MaxLength never reports less than 0.
    void SetMaxLength(int Value) override { FMax = Value < 0 ? 0 : Value, FC->SetMaxLength(FMax); }
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value) override { FReadOnly = Value, FC->SetReadOnly(Value); }

private:
    char16_t FPassword = 0;
    plat::String FHint;
    TQzTextAlign FAlign = taLeftJustify;
    int FMax = 0;
    bool FReadOnly = false;
};

class TNumberBox : public THosted<IQzNumberBox> {
public:
    using THosted::THosted;
    TQzNumberBoxMode Mode() const override { return FMode; }
    void SetMode(TQzNumberBoxMode Value) override { FMode = Value, ApplyRange(); }
    int Decimal() const override { return FDecimal; }
    void SetDecimal(int Value) override { FDecimal = Value, ApplyRange(); }
    double MinValue() const override { return FMin; }
    void SetMinValue(double Value) override { FMin = Value, ApplyRange(); }
    double MaxValue() const override { return FMax; }
    void SetMaxValue(double Value) override { FMax = Value, ApplyRange(); }
    // Parsed from the entry's text at each call, with 0 for empty or unreadable text. The limits
    // are not applied here, so a caller may get a typed number that SetValue would have clamped.
    double Value() const override
    {
        double v = 0;
        return plat::TryStrToFloat(Text(), v) ? v : 0;
    }
    void SetValue(double V) override
    {
        // The limits count only when the maximum is above the minimum; with both at their default
        // of 0 the value passes unclamped.
        if (FMax > FMin)
            V = std::min(std::max(V, FMin), FMax);
        // Integer mode rounds halves away from zero, so 2.5 is written as 3 and -2.5 as -3.
        // Otherwise the value is rounded to FDecimal places: with 2 places 3.14159 becomes
        // 314.159, then 314, then 3.14.
        if (FMode == nbmInteger)
            SetText(plat::IntToStr(int64_t(std::llround(V))));
        else
            SetText(plat::FloatToStr(std::round(V * std::pow(10.0, FDecimal)) / std::pow(10.0, FDecimal)));
    }
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value) override { FReadOnly = Value, FC->SetReadOnly(Value); }

private:
    // Mode, places and limits reach the native control together. Integer mode sends 0 places but
    // leaves FDecimal alone, so switching the mode back restores the earlier precision.
    void ApplyRange() { FC->SetRange(FMin, FMax, FMode == nbmInteger ? 0 : FDecimal); }
    TQzNumberBoxMode FMode = nbmInteger;
    int FDecimal = 2;
    double FMin = 0, FMax = 0;
    bool FReadOnly = false;
};

class TComboBox : public THosted<IQzComboBox> {
public:
    using THosted::THosted;
    const std::vector<plat::String>& Items() const override { return FItems; }
    void SetItems(const std::vector<plat::String>& Value) override
    {
        FItems = Value;
        FC->SetItems(FItems);
    }
    void AddItem(const plat::String& Value) override
    {
        FItems.push_back(Value);
        // The selection is read before the list is replaced and set again afterwards, so appending
        // an item does not move it. A negative index means that nothing was selected, and is not
        // written back.
        const int keep = FC->ItemIndex();
        FC->SetItems(FItems);
        if (keep >= 0)
            FC->SetItemIndex(keep);
    }
    int ItemIndex() const override { return FC->ItemIndex(); }
    void SetItemIndex(int Value) override { FC->SetItemIndex(Value); }
    int DropDownCount() const override { return FDropDown; }
    void SetDropDownCount(int Value) override { FDropDown = Value; }
    TQzComboStyle Style() const override { return FStyle; }
    // A pure drop-down list takes its value from the items, so typing into the native entry is
    // turned off for that style.
    void SetStyle(TQzComboStyle Value) override { FStyle = Value, FC->SetReadOnly(Value == csDropDownList); }
    bool Bevel() const override { return FBevel; }
    void SetBevel(bool Value) override { FBevel = Value; }
    int ButtonRoom() const override
    {
        // Uses the width the native control reports for its own decoration; when that is 0 or
        // less, the interface's default stands in.
        const int w = FC->ChromeWidth();
        return w > 0 ? w : IQzComboBox::ButtonRoom();
    }

private:
    // A copy of the list, kept because Items returns a reference and the native control is only
    // ever given the items, not asked for them.
    std::vector<plat::String> FItems;
    int FDropDown = 8;
    TQzComboStyle FStyle = csDropDown;
    bool FBevel = true;
};

// The toolkit's text view joins lines with LF; the memo's text uses CR LF.
class TMemo : public THosted<IQzMemo> {
public:
    using THosted::THosted;
    plat::String Text() const override
    {
        plat::String s;
        // A CR goes in front of each LF, so "a", LF, "b" is returned as "a", CR, LF, "b". This
        // relies on SetText and AddLine having dropped the CRs on the way in.
        for (char16_t c : FC->Text()) {
            if (c == u'\n')
                s += u'\r';
            s += c;
        }
        return s;
    }
    void SetText(const plat::String& Value) override
    {
        plat::String s;
        for (char16_t c : Value)
            if (c != u'\r')
                s += c;
        FC->SetText(s);
    }
    std::vector<plat::String> Lines() const override
    {
        std::vector<plat::String> r;
        const plat::String t = FC->Text();
        size_t start = 0;
        // The loop runs one step past the last character so that a final line without LF is
        // collected too. A trailing LF adds no empty line: "a", LF, "b", LF gives two lines, while
        // two LFs in a row do give an empty one between them. Empty text gives no lines.
        for (size_t i = 0; i <= t.size(); ++i)
            if (i == t.size() || t[i] == u'\n') {
                if (i < t.size() || start < t.size())
                    r.push_back(t.substr(start, i - start));
                start = i + 1;
            }
        return r;
    }
    void AddLine(const plat::String& Value) override
    {
        plat::String t = FC->Text();
        // The separator goes before the new line and is left out for an empty memo, so the first
        // added line does not end up second.
        if (!t.empty())
            t += u'\n';
        for (char16_t c : Value)
            if (c != u'\r')
                t += c;
        FC->SetText(t);
    }
    TQzScrollStyle ScrollBars() const override { return FBars; }
    void SetScrollBars(TQzScrollStyle Value) override { FBars = Value; }

private:
    TQzScrollStyle FBars = ssNone;
};

// The entry shows the date or the time in the default format; a text that
// does not parse leaves the value as it was.
class TDatePicker : public THosted<IQzDateTimePicker> {
public:
    // Starts at today's date with a time of midnight: the whole part of a TDateTime counts days
    // and the fraction is the time of day.
    explicit TDatePicker(std::unique_ptr<plat::IHostControl> C) : THosted(std::move(C))
    {
        FDateTime = std::floor(plat::Now());
        FC->SetText(Format());
    }
    plat::String Text() const override { return Format(); }
    void SetText(const plat::String& Value) override
    {
        plat::TDateTime v = FKind == dtkDate ? plat::StrToDate(Value) : plat::StrToTime(Value);
        // Replaces just the half that Kind shows and keeps the other. With 45000.75 stored, a new
        // date of 45010 gives 45010.75, and a new time of 0.25 gives 45000.25.
        SetDateTime(FKind == dtkDate ? v + (FDateTime - std::floor(FDateTime)) : std::floor(FDateTime) + v);
    }
    TQzDateTimeKind Kind() const override { return FKind; }
    void SetKind(TQzDateTimeKind Value) override { FKind = Value, FC->SetText(Format()); }
    plat::TDateTime DateTime() const override { return FDateTime; }
    void SetDateTime(plat::TDateTime Value) override
    {
        // An equal value stops here, so setting the same moment again neither rewrites the entry
        // nor raises a change.
        if (Value == FDateTime)
            return;
        FDateTime = Value;
        // Writing the entry can raise the native change event. The flag makes Changed ignore it,
        // so the formatted text is not parsed back over the exact value and the handler is called
        // once, by the explicit call below.
        FSetting = true;
        FC->SetText(Format());
        FSetting = false;
        THosted::Changed();
    }

protected:
    void Changed() override
    {
        if (FSetting)
            return;
        // The user typed or picked: take the text when it parses.
        plat::TDateTime v = 0;
        const plat::String t = FC->Text();
        const bool ok = FKind == dtkDate ? plat::TryStrToDate(t, v) : plat::TryStrToTime(t, v);
        // Text that does not parse yet, such as a half-typed date, is passed over without notice.
        // The entry is not reformatted here either, so the user can go on typing undisturbed.
        if (ok) {
            const plat::TDateTime nv = FKind == dtkDate ? v + (FDateTime - std::floor(FDateTime)) : std::floor(FDateTime) + v;
            if (nv != FDateTime) {
                FDateTime = nv;
                THosted::Changed();
            }
        }
    }

private:
    plat::String Format() const { return FKind == dtkDate ? plat::DateToStr(FDateTime) : plat::TimeToStr(FDateTime); }
    TQzDateTimeKind FKind = dtkDate;
    plat::TDateTime FDateTime = 0;
    bool FSetting = false;
};

} // namespace

// Names are compared without regard to ASCII case. The native control is made only after a name
// has matched, so an unknown class leaves nothing behind in the window. The caller owns the
// result.
std::unique_ptr<IQzControl> CreateHostedControl(plat::IHostWindow& Window, plat::StringView ClassName)
{
    if (plat::SameTextASCII(ClassName, CEditBoxClass))
        return std::make_unique<TEditBox>(Window.CreateControl(plat::hckEdit));
    if (plat::SameTextASCII(ClassName, CNumberBoxClass))
        return std::make_unique<TNumberBox>(Window.CreateControl(plat::hckNumber));
    if (plat::SameTextASCII(ClassName, CComboBoxClass))
        return std::make_unique<TComboBox>(Window.CreateControl(plat::hckCombo));
    if (plat::SameTextASCII(ClassName, CMemoClass))
        return std::make_unique<TMemo>(Window.CreateControl(plat::hckMemo));
    if (plat::SameTextASCII(ClassName, CDateTimePickerClass))
        return std::make_unique<TDatePicker>(Window.CreateControl(plat::hckDate));
    return nullptr;
}

} // namespace qz
