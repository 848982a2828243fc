#pragma once
// One-shot buttons: clear formatting, superscript and subscript, footnote, format
// painter, copy and print; the spelling toolbar's suggestions and its
// "add to dictionary" entry; the four image floats; the emoji button and
// its pictures.

#include "qzeditcontext/contextitem.h"

namespace qz {

class TQzEditContextClearFormat : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextClearFormat)
    // Only over a selection.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

class TQzEditContexSup : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContexSup)
    plat::String Render() override;
    // Active inside a "sup".
    void UpdateState() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

class TQzEditContexSub : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContexSub)
    plat::String Render() override;
    void UpdateState() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

// Asks for the footnote's text (the host's input query) and inserts it at
// the caret.
class TQzEditContextFootnote : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextFootnote)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

// Takes the selection's format; the editor applies it to the next
// selection made with the mouse.
class TQzEditContexFormatPainter : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContexFormatPainter)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

class TQzEditContextCopy : public TQzEditContextItem {
public:
    using TQzEditContextItem::TQzEditContextItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextCopy)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

// Shown while a preview service is installed.
class TQzEditContextPrint : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextPrint)
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

// Selects the next misspelled word after the caret.
class TQzEditContextSpellNext : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextSpellNext)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

// A suggestion of the spelling toolbar; its word is its id. A click puts
// it in place of the word at the caret as one undo step.
class TQzEditContextSpellItem : public TQzEditContextHTMLItem {
public:
    explicit TQzEditContextSpellItem(TQzEditContextPanel& AOwner, const plat::String& AWord = {});
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextSpellItem)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;

    plat::String Word;
};

// The word at the caret, added to the spell checker's dictionary.
class TQzEditContextSpellAddItem : public TQzEditContextSpellItem {
public:
    using TQzEditContextSpellItem::TQzEditContextSpellItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextSpellAddItem)
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

// The image floats: shown for an image at the caret with nothing selected.
// A click changes the image's float and display as one undo step.
class TQzEditContextImageItem : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextImageItem)
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void UpdateState() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;

protected:
    virtual const char16_t* ImageId() const { return u""; }
    // The sun's place and the text lines of the icon.
    virtual const char16_t* Picture() const { return u""; }
    // The declarations a click writes; ClearsFloat: the own float goes.
    virtual const char16_t* Declarations() const { return u""; }
    virtual bool ClearsFloat() const { return false; }
    virtual bool Active(TElement* Image) const;
};

#define QZ_IMAGE_ITEM(T)                                                                                               \
    class T : public TQzEditContextImageItem {                                                                         \
    public:                                                                                                            \
        using TQzEditContextImageItem::TQzEditContextImageItem;                                                        \
        QZ_EDIT_CONTEXT_CLASS(T)                                                                                       \
                                                                                                                       \
    protected:                                                                                                         \
        const char16_t* ImageId() const override;                                                                      \
        const char16_t* Picture() const override;                                                                      \
        const char16_t* Declarations() const override;                                                                 \
        bool ClearsFloat() const override;                                                                             \
        bool Active(TElement* Image) const override;                                                                   \
    };

QZ_IMAGE_ITEM(TQzEditContextImageAlignLeft)
QZ_IMAGE_ITEM(TQzEditContextImageAlignRight)
QZ_IMAGE_ITEM(TQzEditContextImageAlignInline)
QZ_IMAGE_ITEM(TQzEditContextImageAlignClear)

#undef QZ_IMAGE_ITEM

// The emoji button: a drop-down of pictures, each inserted at the caret
// as an embedded image one em wide.
class TQzEditContextSmiles : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextSmiles)
    // Not over selected cells, a selection or an image.
    static bool IsApplicable(plat::TObject* E, bool AllowCollapse);
    plat::String Render() override;
    void OnClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
    void OnSubmenuClick(TElement* Sender, plat::TMouseButton Button, plat::TShiftState Shift) override;
};

class TQzEditContextSmileList : public TQzEditContextHTMLItem {
public:
    using TQzEditContextHTMLItem::TQzEditContextHTMLItem;
    QZ_EDIT_CONTEXT_CLASS(TQzEditContextSmileList)
    plat::String Render() override;
};

} // namespace qz
