#pragma once
// The extension blocks of a frame (graphic control, plain text, comment,
// application extensions with the loop extension), the class references
// that make them by their label, and the two process-wide registries of
// those classes.

#include <cstdint>
#include <memory>

#include "platform/core/lists.h"
#include "qzgif/gifparts.h"

namespace qz {

class TGIFExtension;

// A reference to an extension class: makes objects of it and finds the
// class that loads the block at a stream position (a class function, asked
// of the class the reference names).
class TGIFExtensionClassType {
public:
    virtual TGIFExtension* Create(TQzGIFFrame* AFrame) const = 0;
    virtual const TGIFExtensionClassType* FindSubExtension(plat::TStream& Stream) const = 0;
    template <class T> static const TGIFExtensionClassType* Of();

protected:
    ~TGIFExtensionClassType() = default;
};
using TGIFExtensionClass = const TGIFExtensionClassType*;

template <class T> class TGIFExtensionClassFor final : public TGIFExtensionClassType {
public:
    TGIFExtension* Create(TQzGIFFrame* AFrame) const override { return new T(AFrame); }
    TGIFExtensionClass FindSubExtension(plat::TStream& Stream) const override
    {
        return T::FindSubExtension(this, Stream);
    }
};

template <class T> TGIFExtensionClass TGIFExtensionClassType::Of()
{
    static const TGIFExtensionClassFor<T> ref;
    return &ref;
}

class TGIFExtension : public TQzGIFPart {
public:
    // Appends the extension to the frame's list, which owns it.
    explicit TGIFExtension(TQzGIFFrame* AFrame);
    ~TGIFExtension() override;

    // The label byte.
    virtual uint8_t ExtensionType() const = 0;
    // The class that loads the block behind the label; the base answers the
    // class it is asked of (Self).
    static TGIFExtensionClass FindSubExtension(TGIFExtensionClass Self, plat::TStream&) { return Self; }
    TQzGIFVersion GetVersion() const override { return TQzGIFVersion::gv89a; }
    // Copies another extension by saving it and loading the bytes.
    virtual void Assign(TGIFExtension& Source);
    // "!" and the label.
    void SaveToStream(plat::TStream& Stream) override;
    // Reads "!" and the label: "Bad extension introducer" or "Internal error:
    // Extension Instance does not match Extension Label".
    void LoadFromStream(plat::TStream& Stream) override;

    // Appends to the registry of classes by label (a later registration of
    // a label wins).
    static void RegisterExtension(uint8_t eLabel, TGIFExtensionClass eClass);
    // With the stream just behind the "!": the class of the extension there
    // (nullptr when none takes it); the position is restored.
    static TGIFExtensionClass FindExtension(plat::TStream& Stream);

    TQzGIFFrame* Frame() const { return FFrame; }

protected:
    TQzGIFFrame* FFrame;
};

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    // Becomes its frame's graphic control extension when it has none yet.
    explicit TGIFGraphicControlExtension(TQzGIFFrame* AFrame);
    ~TGIFGraphicControlExtension() override;

    uint8_t ExtensionType() const override { return 0xF9; }
    void SaveToStream(plat::TStream& Stream) override;
    void LoadFromStream(plat::TStream& Stream) override;

    uint16_t Delay() const { return FGCExtension.DelayTime; }
    void SetDelay(uint16_t Value) { FGCExtension.DelayTime = Value; }
    bool Transparent() const { return FGCExtension.PackedFields & 1; }
    // True re-applies the index rule to the stored index.
    void SetTransparent(bool Value);
    uint8_t TransparentColorIndex() const { return FGCExtension.TransparentColorIndex; }
    // When the active table has entries and the index is not below its
    // count: an index equal to a count below 256 adds black, a larger index
    // becomes 0.
    void SetTransparentColorIndex(uint8_t Value);
    // Stores the index as it stands (for rewrites of the pixels).
    void StoreTransparentColorIndex(uint8_t Value) { FGCExtension.TransparentColorIndex = Value; }
    int32_t TransparentColor() const;
    void SetTransparentColor(int32_t Value);
    bool UserInput() const { return FGCExtension.PackedFields & 2; }
    void SetUserInput(bool Value);
    TFrameDisposalMethod Disposal() const;
    void SetDisposal(TFrameDisposalMethod Value);
    const TGIFGCERec& Record() const { return FGCExtension; }

private:
    TGIFGCERec FGCExtension {};
};

class TGIFTextExtension : public TGIFExtension {
public:
    explicit TGIFTextExtension(TQzGIFFrame* AFrame);

    uint8_t ExtensionType() const override { return 0x01; }
    void SaveToStream(plat::TStream& Stream) override;
    void LoadFromStream(plat::TStream& Stream) override;

    uint16_t Left() const { return FPlainTextExtension.Left; }
    void SetLeft(uint16_t V) { FPlainTextExtension.Left = V; }
    uint16_t Top() const { return FPlainTextExtension.Top; }
    void SetTop(uint16_t V) { FPlainTextExtension.Top = V; }
    uint16_t GridWidth() const { return FPlainTextExtension.Width; }
    void SetGridWidth(uint16_t V) { FPlainTextExtension.Width = V; }
    uint16_t GridHeight() const { return FPlainTextExtension.Height; }
    void SetGridHeight(uint16_t V) { FPlainTextExtension.Height = V; }
    uint8_t CharWidth() const { return FPlainTextExtension.CellWidth; }
    void SetCharWidth(uint8_t V) { FPlainTextExtension.CellWidth = V; }
    uint8_t CharHeight() const { return FPlainTextExtension.CellHeight; }
    void SetCharHeight(uint8_t V) { FPlainTextExtension.CellHeight = V; }
    uint8_t ForegroundColorIndex() const { return FPlainTextExtension.TextFGColorIndex; }
    void SetForegroundColorIndex(uint8_t V) { FPlainTextExtension.TextFGColorIndex = V; }
    uint8_t BackgroundColorIndex() const { return FPlainTextExtension.TextBGColorIndex; }
    void SetBackgroundColorIndex(uint8_t V) { FPlainTextExtension.TextBGColorIndex = V; }
    // The foreground colour comes from the frame's own local table, the
    // background colour from its active table.
    int32_t ForegroundColor() const;
    int32_t BackgroundColor() const;
    plat::TStringList& Text() { return FText; }

private:
    TGIFPlainTextExtensionRec FPlainTextExtension {};
    plat::TStringList FText;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    explicit TGIFCommentExtension(TQzGIFFrame* AFrame)
        : TGIFExtension(AFrame)
    {
    }
    uint8_t ExtensionType() const override { return 0xFE; }
    void SaveToStream(plat::TStream& Stream) override;
    void LoadFromStream(plat::TStream& Stream) override;
    plat::TStringList& Text() { return FText; }

private:
    plat::TStringList FText;
};

class TGIFApplicationExtension : public TGIFExtension {
public:
    // The identifier stays zero until the extension is loaded.
    explicit TGIFApplicationExtension(TQzGIFFrame* AFrame)
        : TGIFExtension(AFrame)
    {
    }
    TGIFApplicationExtension(TQzGIFFrame* ASubImage, const TGIFApplicationRec& Ident)
        : TGIFExtension(ASubImage)
        , FIdent(Ident)
    {
    }

    uint8_t ExtensionType() const override { return 0xFF; }
    using TGIFExtension::RegisterExtension;
    // Appends to the registry of classes by identifier (a later
    // registration of an identifier wins).
    static void RegisterExtension(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass);
    // Block size 11 or more: the class registered for the first 11 bytes,
    // else the unknown extension (a longer block keeps only those bytes);
    // 10: the unknown extension; otherwise Self.
    static TGIFExtensionClass FindSubExtension(TGIFExtensionClass Self, plat::TStream& Stream);
    void SaveToStream(plat::TStream& Stream) override;
    // "Unsupported Application Extension block size" below 10.
    void LoadFromStream(plat::TStream& Stream) override;

    // One character per stored byte; setting keeps the low byte of each of
    // the first 8 (3) characters and pads with spaces.
    plat::String Identifier() const;
    void SetIdentifier(plat::StringView Value);
    plat::String Authentication() const;
    void SetAuthentication(plat::StringView Value);
    const TGIFApplicationRec& Ident() const { return FIdent; }

    // The data sub-blocks behind the identifier. The base skips them when
    // loading and writes only the terminator.
    virtual void SaveData(plat::TStream& Stream);
    virtual void LoadData(plat::TStream& Stream);

protected:
    TGIFApplicationRec FIdent {};
};

// One data sub-block.
class TGIFBlock : public plat::TObject {
public:
    explicit TGIFBlock(uint8_t ASize)
        : FSize(ASize)
        , FData(ASize, 0)
    {
    }
    void SaveToStream(plat::TStream& Stream) const;
    void LoadFromStream(plat::TStream& Stream);
    uint8_t Size() const { return FSize; }
    const std::vector<uint8_t>& Data() const { return FData; }
    std::vector<uint8_t>& Data() { return FData; }

private:
    uint8_t FSize;
    std::vector<uint8_t> FData;
};

// An application extension of an identifier no class is registered for:
// its sub-blocks are kept as they are and written back.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    using TGIFApplicationExtension::TGIFApplicationExtension;
    void SaveData(plat::TStream& Stream) override;
    void LoadData(plat::TStream& Stream) override;
    TQzObjectListOf<TGIFBlock>& Blocks() { return FBlocks; }

private:
    TQzObjectListOf<TGIFBlock> FBlocks;
};

// The loop extension ("NETSCAPE2.0", also read for "ANIMEXTS1.0").
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    explicit TGIFAppExtNSLoop(TQzGIFFrame* AFrame);
    void SaveData(plat::TStream& Stream) override;
    // "Invalid GIF data" for a loop or buffer sub-block too short for its
    // value.
    void LoadData(plat::TStream& Stream) override;
    uint16_t Loops() const { return FLoops; }
    void SetLoops(uint16_t Value) { FLoops = Value; }
    uint32_t BufferSize() const { return FBufferSize; }
    void SetBufferSize(uint32_t Value) { FBufferSize = Value; }

private:
    uint16_t FLoops = 0;
    uint32_t FBufferSize = 0;
};

// The registries. They are filled when the unit starts; the lookups and
// registrations after that take a lock, so images may load on several
// threads at once.
class TExtensionList {
public:
    struct TItem {
        TGIFExtensionClass Class;
        uint8_t Label;
    };
    // Searches from the last item to the first.
    static TGIFExtensionClass FindExt(uint8_t eLabel);
    static void Add(uint8_t eLabel, TGIFExtensionClass eClass);
    // Drops every item of the class.
    static void Remove(TGIFExtensionClass eClass);
};

class TAppExtensionList {
public:
    struct TItem {
        TGIFExtensionClass Class;
        TGIFApplicationRec Ident;
    };
    // Compares all 11 bytes, from the last item to the first.
    static TGIFExtensionClass FindExt(const TGIFApplicationRec& eIdent);
    static void Add(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass);
    static void Remove(TGIFExtensionClass eClass);
};

// The identifier record of an 11-character text such as "NETSCAPE2.0".
TGIFApplicationRec MakeAppIdent(plat::StringView Text);

} // namespace qz
