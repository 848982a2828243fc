// Script functions as handlers of native events: the adapters turn the
// event's arguments into values, run the function through its parser and
// copy var results back.

#include "platform/core/objhandle.h"
#include "platform/typeinfo/rttiregister.h"
#include "qzscriptparse/bridge/marshal.h"
#include "qzscriptparse/parser.h"

namespace qz {

using namespace plat;

void TScriptFunc::AsNotifyEvent(TObject* Sender)
{
    // Without an Owner there is no parser to run the function on, so the event passes with no
    // effect. The other handlers here do the same.
    if (Owner)
        Owner->RunFunction(this, { ObjectToVariant(Sender) });
}

void TScriptFunc::AsCloseQueryEvent(TObject* Sender, bool& CanClose)
{
    if (!Owner)
        return;
    // The arguments go into a named vector because RunVarFunction writes the script's var results
    // back into it.
    std::vector<Variant> p { ObjectToVariant(Sender), Variant(CanClose) };
    Owner->RunVarFunction(this, p);
    // Index 1 is the place of CanClose in p. The early return above leaves the caller's value as
    // it was.
    CanClose = p[1].AsBoolean();
}

void TScriptFunc::AsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Button and Shift reach the script as plain ordinals, the shift state as its bit word.
    if (Owner)
        Owner->RunFunction(this,
            { ObjectToVariant(Sender), Variant::FromOrdinal(varByte, Button),
                Variant::FromOrdinal(varWord, Shift.Bits()), Variant(int32_t(X)), Variant(int32_t(Y)) });
}

void TScriptFunc::AsMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    if (Owner)
        Owner->RunFunction(this,
            { ObjectToVariant(Sender), Variant::FromOrdinal(varWord, Shift.Bits()), Variant(int32_t(X)),
                Variant(int32_t(Y)) });
}

void TScriptFunc::AsMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)
{
    if (!Owner)
        return;
    // MousePos is split into X and Y, so the script function gets six arguments and Handled stands
    // at index 5.
    std::vector<Variant> p { ObjectToVariant(Sender), Variant::FromOrdinal(varWord, Shift.Bits()),
        Variant(int32_t(WheelDelta)), Variant(int32_t(MousePos.X)), Variant(int32_t(MousePos.Y)), Variant(Handled) };
    Owner->RunVarFunction(this, p);
    Handled = p[5].AsBoolean();
}

namespace {

// The handler holds the function by its handle: a function that is gone
// ignores the event.
TScriptFunc* Live(uint64_t Handle)
{
    return dynamic_cast<TScriptFunc*>(TObjectHandles::Resolve(Handle));
}

} // namespace

TValue EventAdapter(TScriptFunc* F, const TTypeInfo& EventType)
{
    // The lambdas capture this handle and not F, because the native event may outlive the
    // function.
    const uint64_t h = TObjectHandles::HandleOf(F);
    const String& name = EventType.Name();
    // TNotifyEvent is recognised by the address of its type info, the other types by name in any
    // case.
    if (&EventType == TTypeTraits<TNotifyEvent>::Info())
        return MakeValue(TNotifyEvent([h](TObject* Sender) {
            if (TScriptFunc* f = Live(h))
                f->AsNotifyEvent(Sender);
        }));
    if (SameText(name, u"TCloseQueryEvent"))
        return MakeValue(TCloseQueryEvent([h](TObject* Sender, bool& CanClose) {
            if (TScriptFunc* f = Live(h))
                f->AsCloseQueryEvent(Sender, CanClose);
        }));
    if (SameText(name, u"TMouseEvent"))
        return MakeValue(TMouseEvent([h](TObject* Sender, TMouseButton B, TShiftState S, int X, int Y) {
            if (TScriptFunc* f = Live(h))
                f->AsMouseDown(Sender, B, S, X, Y);
        }));
    if (SameText(name, u"TMouseMoveEvent"))
        return MakeValue(TMouseMoveEvent([h](TObject* Sender, TShiftState S, int X, int Y) {
            if (TScriptFunc* f = Live(h))
                f->AsMouseMove(Sender, S, X, Y);
        }));
    // VariantToNative compares the adapter's type with the wanted one, so this empty value ends
    // there as "Event type %s is not supported".
    return TValue();
}

} // namespace qz
