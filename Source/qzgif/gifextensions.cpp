/*
 * Reads and writes the extension blocks of a GIF frame and picks the class that loads each one.
 * FindExtension peeks behind the "!" and puts the position back; the chosen object's
 * LoadFromStream then starts again at the "!" itself. Saving and loading run in layers: introducer
 * and label first, then the fixed record, then data sub-blocks up to a zero length byte. An
 * extension joins its frame's list on construction, and changes to transparency or disposal are
 * passed on to the frame or image.
 */
#include "qzgif/gifextensions.h"

#include <cstring>

#include "qzgif/gifexception.h"
#include "qzgif/gifframe.h"
#include "qzgif/gifimage.h"
#include "qzgif/gifstreams.h"
#include "qzgif/gifunit.h"

namespace qz {

namespace {

constexpr uint8_t ExtensionIntroducer = '!';

void WriteByte(plat::TStream& Stream, uint8_t Value)
{
    Stream.WriteBuffer(&Value, 1);
}

// Text in data sub-blocks, one character per byte; lines split at CR, LF
// and CR LF.
void ReadTextBlocks(plat::TStream& Stream, plat::TStringList& Text)
{
    Text.Clear();
    plat::String s;
    uint8_t len;
    while (GIFTryReadByte(Stream, len) && len != 0) {
        uint8_t bytes[255];
        GIFReadExact(Stream, bytes, len);
        // Blocks are joined before the text is split, because a line, or even a CR LF pair, may
        // straddle two sub-blocks.
        s.append(bytes, bytes + len);
    }
    Text.SetText(s);
}

// The lines each ended by CR LF, the low 8 bits of each code unit.
void WriteTextBlocks(plat::TStream& Stream, const plat::TStringList& Text)
{
    const plat::String s = Text.Text();
    TGIFWriter writer(Stream);
    for (char16_t c : s)
        writer.WriteByte(uint8_t(c));
    // The terminator bypasses the writer and goes straight to the stream, so the writer has to be
    // closed first.
    writer.Close();
    WriteByte(Stream, 0);
}

// Data sub-blocks up to the terminator or the end of the stream.
void SkipBlocks(plat::TStream& Stream)
{
    uint8_t len;
    while (GIFTryReadByte(Stream, len) && len != 0)
        GIFSkip(Stream, len);
}

plat::String BytesToString(const uint8_t* Bytes, int Count)
{
    return plat::String(Bytes, Bytes + Count);
}

void StringToBytes(plat::StringView Value, uint8_t* Bytes, int Count)
{
    // Short text is padded with spaces, not zeros: "ABC" in 8 bytes becomes "ABC" and five spaces.
    for (int i = 0; i < Count; ++i)
        Bytes[i] = i < int(Value.size()) ? uint8_t(Value[size_t(i)]) : uint8_t(' ');
}

} // namespace

TGIFApplicationRec MakeAppIdent(plat::StringView Text)
{
    TGIFApplicationRec r {};
    StringToBytes(Text.substr(0, 8), r.Identifier, 8);
    // "NETSCAPE2.0" splits into "NETSCAPE" and "2.0". The size test keeps substr from starting
    // beyond the end of a shorter text, whose authentication part becomes three spaces.
    StringToBytes(Text.size() > 8 ? Text.substr(8, 3) : plat::StringView(), r.Authentication, 3);
    return r;
}

// The base.

TGIFExtension::TGIFExtension(TQzGIFFrame* AFrame)
    : TQzGIFPart(AFrame->Image())
    , FFrame(AFrame)
{
    // The derived object is not built yet here, so the list may keep the pointer but must not call
    // ExtensionType or other overrides through it.
    FFrame->Extensions().Add(this);
}

TGIFExtension::~TGIFExtension()
{
    FFrame->Extensions().Remove(this);
}

void TGIFExtension::Assign(TGIFExtension& Source)
{
    if (&Source == this)
        return;
    // The round trip carries whatever the derived class saves. A source with another label fails
    // in the header check, before any field of this object has changed.
    plat::TMemoryStream copy;
    Source.SaveToStream(copy);
    copy.SetPosition(0);
    LoadFromStream(copy);
}

void TGIFExtension::SaveToStream(plat::TStream& Stream)
{
    const uint8_t head[2] = { ExtensionIntroducer, ExtensionType() };
    Stream.WriteBuffer(head, 2);
}

void TGIFExtension::LoadFromStream(plat::TStream& Stream)
{
    uint8_t head[2];
    GIFReadExact(Stream, head, 2);
    if (head[0] != ExtensionIntroducer)
        GIFError(gifmsg::BadExtensionLabel);
    if (head[1] != ExtensionType())
        GIFError(gifmsg::ExtensionMismatch);
}

void TGIFExtension::RegisterExtension(uint8_t eLabel, TGIFExtensionClass eClass)
{
    // Starting the unit first puts the built-in classes ahead in the list, so that a class
    // registered here wins over them in the backward search.
    QzGifEnsureStarted();
    TExtensionList::Add(eLabel, eClass);
}

TGIFExtensionClass TGIFExtension::FindExtension(plat::TStream& Stream)
{
    QzGifEnsureStarted();
    const int64_t start = Stream.Position();
    uint8_t label;
    TGIFExtensionClass cls = nullptr;
    if (GIFTryReadByte(Stream, label)) {
        cls = TExtensionList::FindExt(label);
        // Each class may hand over to a more specific one, reading on.
        while (cls) {
            // For a loop extension the label yields the application class, which reads the 11
            // identifier bytes and names the loop class. That class is asked in turn, finds a
            // sub-block of size 3, answers itself and ends the loop. A nullptr answer ends it too,
            // with no class found.
            TGIFExtensionClass next = cls->FindSubExtension(Stream);
            if (next == cls)
                break;
            cls = next;
        }
    }
    Stream.SetPosition(start);
    return cls;
}

// Graphic control.

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TQzGIFFrame* AFrame)
    : TGIFExtension(AFrame)
{
    // The record is saved whole, size byte included, so the size must be set even for an extension
    // that was never loaded.
    FGCExtension.BlockSize = 4;
    if (!AFrame->FGCE)
        AFrame->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension()
{
    // A second graphic control extension of the same frame never became FGCE, so its destruction
    // must leave the pointer to the first alone.
    if (FFrame->FGCE == this)
        FFrame->FGCE = nullptr;
}

void TGIFGraphicControlExtension::SaveToStream(plat::TStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    Stream.WriteBuffer(&FGCExtension, sizeof FGCExtension);
}

void TGIFGraphicControlExtension::LoadFromStream(plat::TStream& Stream)
{
    TGIFExtension::LoadFromStream(Stream);
    // A short block leaves the rest of the record as it was.
    Stream.Read(&FGCExtension, sizeof FGCExtension);
}

void TGIFGraphicControlExtension::SetTransparent(bool Value)
{
    if (Value) {
        FGCExtension.PackedFields |= 1;
        // The index may have been stored while the flag was off or the table was different, so it
        // is checked again against the present table.
        SetTransparentColorIndex(FGCExtension.TransparentColorIndex);
    } else
        FGCExtension.PackedFields &= uint8_t(~1);
    FFrame->TransparencyChanged();
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t Value)
{
    TGIFColorTable* table = FFrame->ActiveColorTable();
    // With 4 entries, index 3 is kept, 4 adds a black entry and 5 becomes 0. While the table is
    // empty there is nothing to check against, and the index is stored as given.
    if (table->Count() > 0 && Value >= table->Count()) {
        if (Value == table->Count() && table->Count() < 256)
            table->Add(0);
        else
            Value = 0;
    }
    FGCExtension.TransparentColorIndex = Value;
    FFrame->TransparencyChanged();
}

int32_t TGIFGraphicControlExtension::TransparentColor() const
{
    return FFrame->ActiveColorTable()->GetColor(FGCExtension.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetTransparentColor(int32_t Value)
{
    SetTransparentColorIndex(uint8_t(FFrame->ActiveColorTable()->AddUnique(Value)));
}

void TGIFGraphicControlExtension::SetUserInput(bool Value)
{
    FGCExtension.PackedFields = uint8_t(Value ? FGCExtension.PackedFields | 2 : FGCExtension.PackedFields & ~2);
}

TFrameDisposalMethod TGIFGraphicControlExtension::Disposal() const
{
    // The method sits in bits 2 to 4: packed fields of 0x09 give 2, with bit 0 being the
    // transparency flag.
    const int d = (FGCExtension.PackedFields >> 2) & 7;
    // Codes 4 to 7 are not defined; they leave the pixels as they are.
    return d <= 3 ? TFrameDisposalMethod(d) : TFrameDisposalMethod::fdmNoDisposal;
}

void TGIFGraphicControlExtension::SetDisposal(TFrameDisposalMethod Value)
{
    // 0x1C masks bits 2 to 4, so the flags around them survive: 0x09 set to method 3 becomes 0x0D.
    FGCExtension.PackedFields = uint8_t((FGCExtension.PackedFields & ~0x1C) | (int(Value) & 7) << 2);
    // Disposal affects how the following frames are composed, so a bitmap already made by the
    // image is out of date. A frame may have no image.
    if (TQzGifImage* image = FFrame->Image())
        image->DropBitmap();
}

// Plain text.

TGIFTextExtension::TGIFTextExtension(TQzGIFFrame* AFrame)
    : TGIFExtension(AFrame)
{
    FPlainTextExtension.BlockSize = 12;
}

void TGIFTextExtension::SaveToStream(plat::TStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    Stream.WriteBuffer(&FPlainTextExtension, sizeof FPlainTextExtension);
    WriteTextBlocks(Stream, FText);
}

void TGIFTextExtension::LoadFromStream(plat::TStream& Stream)
{
    TGIFExtension::LoadFromStream(Stream);
    GIFReadExact(Stream, &FPlainTextExtension, sizeof FPlainTextExtension);
    ReadTextBlocks(Stream, FText);
}

int32_t TGIFTextExtension::ForegroundColor() const
{
    return FFrame->ColorTable()->GetColor(FPlainTextExtension.TextFGColorIndex);
}

int32_t TGIFTextExtension::BackgroundColor() const
{
    return FFrame->ActiveColorTable()->GetColor(FPlainTextExtension.TextBGColorIndex);
}

// Comment.

void TGIFCommentExtension::SaveToStream(plat::TStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    WriteTextBlocks(Stream, FText);
}

void TGIFCommentExtension::LoadFromStream(plat::TStream& Stream)
{
    TGIFExtension::LoadFromStream(Stream);
    ReadTextBlocks(Stream, FText);
}

// Application extensions.

TGIFExtensionClass TGIFApplicationExtension::FindSubExtension(TGIFExtensionClass Self, plat::TStream& Stream)
{
    // Called with the stream at the block size byte. A match leaves the stream behind the
    // identifier block, where the next class asked reads on; a size below 10 or an incomplete
    // identifier rewinds and answers Self.
    const int64_t start = Stream.Position();
    uint8_t size;
    if (!GIFTryReadByte(Stream, size))
        return nullptr;
    if (size >= 11) {
        // A longer block is read by its first 11 bytes (loading skips the
        // rest), as it is written back.
        TGIFApplicationRec ident;
        if (Stream.Read(&ident, 11) == 11) {
            GIFSkip(Stream, size - 11);
            TGIFExtensionClass cls = TAppExtensionList::FindExt(ident);
            return cls ? cls : TGIFExtensionClassType::Of<TGIFUnknownAppExtension>();
        }
    } else if (size == 10) {
        uint8_t ident[10];
        return Stream.Read(ident, 10) == 10 ? TGIFExtensionClassType::Of<TGIFUnknownAppExtension>() : nullptr;
    }
    Stream.SetPosition(start);
    return Self;
}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& eIdent, TGIFExtensionClass eClass)
{
    QzGifEnsureStarted();
    TAppExtensionList::Add(eIdent, eClass);
}

void TGIFApplicationExtension::SaveToStream(plat::TStream& Stream)
{
    TGIFExtension::SaveToStream(Stream);
    // The size is written as 11 even if the block was loaded with 10 bytes; the last byte is then
    // the zero set on loading. SaveData must write the closing zero byte itself.
    WriteByte(Stream, 11);
    Stream.WriteBuffer(&FIdent, sizeof FIdent);
    SaveData(Stream);
}

void TGIFApplicationExtension::LoadFromStream(plat::TStream& Stream)
{
    TGIFExtension::LoadFromStream(Stream);
    const uint8_t size = GIFReadByte(Stream);
    if (size < 10)
        GIFError(gifmsg::UnsupportedAppBlockSize);
    if (size == 10) {
        GIFReadExact(Stream, &FIdent, 10);
        // Ten bytes fill the identifier and two authentication bytes; clearing the third keeps a
        // value from an earlier load from remaining.
        FIdent.Authentication[2] = 0;
    } else {
        GIFReadExact(Stream, &FIdent, 11);
        GIFSkip(Stream, size - 11);
    }
    LoadData(Stream);
}

plat::String TGIFApplicationExtension::Identifier() const
{
    return BytesToString(FIdent.Identifier, 8);
}

void TGIFApplicationExtension::SetIdentifier(plat::StringView Value)
{
    StringToBytes(Value, FIdent.Identifier, 8);
}

plat::String TGIFApplicationExtension::Authentication() const
{
    return BytesToString(FIdent.Authentication, 3);
}

void TGIFApplicationExtension::SetAuthentication(plat::StringView Value)
{
    StringToBytes(Value, FIdent.Authentication, 3);
}

void TGIFApplicationExtension::SaveData(plat::TStream& Stream)
{
    WriteByte(Stream, 0);
}

void TGIFApplicationExtension::LoadData(plat::TStream& Stream)
{
    SkipBlocks(Stream);
}

void TGIFBlock::SaveToStream(plat::TStream& Stream) const
{
    // A block of size 0 would come out as a terminator and cut the chain short, and the data
    // vector must never be shrunk below FSize.
    WriteByte(Stream, FSize);
    Stream.WriteBuffer(FData.data(), FSize);
}

void TGIFBlock::LoadFromStream(plat::TStream& Stream)
{
    // Unlike SaveToStream, this does not handle the length byte: the caller has already read it to
    // construct the block.
    GIFReadExact(Stream, FData.data(), FSize);
}

void TGIFUnknownAppExtension::SaveData(plat::TStream& Stream)
{
    for (int i = 0; i < FBlocks.Count(); ++i)
        FBlocks[i]->SaveToStream(Stream);
    WriteByte(Stream, 0);
}

void TGIFUnknownAppExtension::LoadData(plat::TStream& Stream)
{
    FBlocks.Clear();
    uint8_t len;
    while (GIFTryReadByte(Stream, len) && len != 0) {
        // The unique_ptr frees the block if reading its data raises; ownership passes to the list
        // after a complete read.
        auto block = std::make_unique<TGIFBlock>(len);
        block->LoadFromStream(Stream);
        FBlocks.Add(block.release());
    }
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TQzGIFFrame* AFrame)
    : TGIFApplicationExtension(AFrame, MakeAppIdent(u"NETSCAPE2.0"))
{
}

void TGIFAppExtNSLoop::SaveData(plat::TStream& Stream)
{
    // Size 3, sub-block id 1, then the count with its low byte first: 300 loops give 3, 1, 44, 1.
    const uint8_t loops[4] = { 3, 1, uint8_t(FLoops), uint8_t(FLoops >> 8) };
    Stream.WriteBuffer(loops, 4);
    // A buffer size of 0 stands for none, and its sub-block is left out.
    if (FBufferSize != 0) {
        uint8_t buffer[6] = { 5, 2 };
        std::memcpy(buffer + 2, &FBufferSize, 4);
        Stream.WriteBuffer(buffer, 6);
    }
    WriteByte(Stream, 0);
}

void TGIFAppExtNSLoop::LoadData(plat::TStream& Stream)
{
    for (int len = GIFReadByte(Stream); len != 0; len = GIFReadByte(Stream)) {
        const int id = GIFReadByte(Stream) & 7;
        // The length counts the id byte, so a loop sub-block needs 3 bytes. With a length of 5,
        // two bytes follow the count and are skipped; sub-blocks with other ids are skipped whole
        // and not kept for saving.
        int left = len - 1;
        if (id == 1) {
            if (len < 3)
                GIFError(gifmsg::InvalidData);
            GIFReadExact(Stream, &FLoops, 2);
            left = len - 3;
        } else if (id == 2) {
            if (len < 5)
                GIFError(gifmsg::InvalidData);
            GIFReadExact(Stream, &FBufferSize, 4);
            left = len - 5;
        }
        GIFSkip(Stream, left);
    }
}

} // namespace qz
