// The core objects, the type helpers and the built-ins of the standard
// library.

#include <cmath>

#include "htmlpars/tree/node.h"
#include "htmlpars/tree/nodelist.h"
#include "qzscriptparse/async/async.h"
#include "qzscriptparse/library/library.h"

namespace qz {

using namespace plat;

// Fills a script global with the base object, console and exception classes, the helper methods of
// strings and numbers, and the built-in functions. Each TQzScriptGlobal method here registers one
// of these groups. RegisterLibraryClass is the shared step for described classes: it registers the
// class, then adds an optional enumerator and trust group. Helper descriptions are built once in
// static variables and shared, while the script classes and functions are registered again for
// each global.
TScriptClass* RegisterLibraryClass(TQzScriptGlobal& G, const TClassInfo* Info, StringView Constructor,
    CQzScriptEnumerator Enumerator, TQzTrustGroup Group)
{
    TScriptClass* c = G.RegisterClass(Constructor, Info);
    if (Enumerator)
        c->EnumeratorClass = std::move(Enumerator);
    // The group is stamped on the methods that are in the table at this moment. A method
    // registered later on the returned class does not get it.
    if (Group != tgNone)
        for (TScriptFunc* f : c->Methods.GetAll())
            f->TrustGroup = Group;
    return c;
}

namespace {

// Empty and Null count as zero and never reach AsDouble, so TDateTime(Null) gives 0.0 while a
// variant holding 2.5 gives 2.5.
double NumberOrZero(const Variant& v)
{
    return v.IsEmptyOrNull() ? 0.0 : v.AsDouble();
}

} // namespace

void TQzScriptGlobal::RegisterCoreObjects()
{
    // Both casts share one body and differ only in the declared result type. The unary plus turns
    // the lambda into a plain function pointer.
    RegisterRoutine(u"TDateTime(v: variant): TDateTime", +[](const Variant& v) { return NumberOrZero(v); });
    RegisterRoutine(u"double(v: variant): double", +[](const Variant& v) { return NumberOrZero(v); });

    // No class description is passed for TObject, so its methods are added by hand below.
    fTObject = RegisterClass(u"", nullptr, plat::FindClass(u"TObject"));
    fTObject->RegisterMethod(u"Create()", [](TObject*, TScriptStack&, int, int, Variant& Res) {
        Res = ObjectToVariant(new TObject);
    })->IsConstructor = true;
    // The declaration text of Create names no result, so the result type and class are filled in
    // here. They make the call yield an object of this class.
    if (TScriptFunc* c = fTObject->Methods.Find(u"create")) {
        c->ResultType = stcObject;
        c->ResultClass = fTObject;
        c->ClassPtr = fTObject->ClassPtr;
        c->Declaration = u"constructor Create()";
    }
    // Frees the receiver (RunNative hands it over only when the script owns it).
    fFreeMethod = fTObject->RegisterMethod(u"free()", [](TObject* Self, TScriptStack&, int, int, Variant&) {
        // Deleting a null pointer does nothing, so a nil receiver needs no check here, unlike in
        // ClassName.
        delete Self;
    });
    fFreeMethod->IsDestructor = true;
    fTObject->RegisterMethod(u"ClassName(): string", [](TObject* Self, TScriptStack&, int, int, Variant& Res) {
        // The name is read through the instance, so nil must be turned into a script exception
        // before the call.
        if (!Self)
            throw EQzScriptException(u"Object instance expected");
        Res = Variant(Self->ClassName());
    });

    // The description lists no members. Apart from Create, the class depends on the generic
    // handler set below.
    const TClassInfo* console = DescribeClass<TQzConsole>(u"TQzConsole", [](auto&) {});
    TScriptClass* cc = RegisterClass(u"", nullptr, console);
    cc->RegisterMethod(u"Create()", [](TObject*, TScriptStack&, int, int, Variant& Res) {
        Res = ObjectToVariant(new TQzConsole);
    })->IsConstructor = true;
    cc->SetGenericHandler(ConsoleMethodHandler);

    // The base exception is described first because the next two descriptions name it as their
    // parent. Message is declared only here.
    const TClassInfo* base = DescribeClass<TScriptException>(u"Exception", [](auto& r) {
        r.Constructor(u"Create", [](const String& m) { return new TScriptException(m); }, { u"Message" })
            .Field(u"Message", &TScriptException::Message);
    });
    DescribeClass<TQzExceptionObject, TScriptException>(u"TQzExceptionObject", [](auto& r) {
        r.Field(u"ExceptionClassName", &TQzExceptionObject::ExceptionClassName);
    });
    const TClassInfo* custom = DescribeClass<ECustomException, TScriptException>(u"ECustomException", [](auto& r) {
        r.Constructor(u"Create", [](const String& m) { return new ECustomException(m); }, { u"Message" });
    });
    (void)base;
    // Of the three exception types, only this one is also registered as a script class here. The
    // other two are just described.
    RegisterLibraryClass(*this, custom, u"Create(Message: string)");
}

namespace {

const TClassInfo* StringHelperInfo()
{
    // The static variable makes the registration run once, on the first call. Later globals get
    // the same pointer, so the helper type is not registered again.
    static const TClassInfo* info = [] {
        TClassInfo& h = RegisterHelperType(u"TStringHelper");
        TClassRegistration<String>(h)
            .Method(u"Length", [](const String& s) { return int32_t(s.size()); })
            .Method(u"ToUpper", [](const String& s) { return UpperCase(s); })
            .Method(u"ToLower", [](const String& s) { return LowerCase(s); })
            .Method(u"Trim", [](const String& s) { return Trim(s); })
            .Method(u"IsEmpty", [](const String& s) { return s.empty(); })
            .Method(u"ToInteger", [](const String& s) { return StrToInt(s); })
            .Method(u"ToDouble", [](const String& s) { return StrToFloat(s); })
            .Method(
                u"Contains", [](const String& s, const String& v) { return s.find(v) != String::npos; }, { u"Value" })
            .Method(
                u"StartsWith", [](const String& s, const String& v) { return s.rfind(v, 0) == 0; }, { u"Value" })
            .Method(
                u"EndsWith",
                [](const String& s, const String& v) {
                    // The size test must come first, since the unsigned subtraction would wrap
                    // when v is longer than s. An empty v counts as a match.
                    return s.size() >= v.size() && s.compare(s.size() - v.size(), v.size(), v) == 0;
                },
                { u"Value" })
            .Method(
                u"IndexOf",
                [](const String& s, const String& v) {
                    // The index is zero-based: looking for "b" in "abcab" gives 1. An empty value
                    // gives 0, and an absent one gives -1.
                    const size_t p = s.find(v);
                    return p == String::npos ? int32_t(-1) : int32_t(p);
                },
                { u"Value" })
            .Method(
                u"Substring",
                [](const String& s, int32_t start, int32_t len) {
                    // StartIndex is zero-based. A start beyond the end would make substr throw,
                    // and a negative length would become a huge unsigned one, so both return an
                    // empty string. A length that runs past the end is clipped: "hello" with 3 and
                    // 10 gives "lo".
                    if (start < 0 || size_t(start) >= s.size() || len <= 0)
                        return String();
                    return s.substr(size_t(start), size_t(len));
                },
                { u"StartIndex", u"Length" })
            .Method(
                u"Replace",
                [](const String& s, const String& a, const String& b) {
                    String r;
                    size_t i = 0;
                    // An empty pattern matches everywhere without moving i forward, so the loop
                    // below would never end.
                    if (a.empty())
                        return s;
                    // For "a-b-c" with "-" replaced by "+", the first match at 1 adds "a+" and
                    // sets i to 2. The second at 3 adds "b+" and sets i to 4, and the tail "c"
                    // follows. Inserted text is not searched again, so replacing "a" by "aa" ends
                    // too.
                    for (size_t p; (p = s.find(a, i)) != String::npos; i = p + a.size())
                        r += s.substr(i, p - i) + b;
                    return r + s.substr(i);
                },
                { u"OldValue", u"NewValue" })
            // Changes the string it is called on.
            .Method(
                u"Append", [](String& s, const String& v) { s += v; }, { u"Value" });
        return &h;
    }();
    return info;
}

const TClassInfo* IntegerHelperInfo()
{
    static const TClassInfo* info = [] {
        TClassInfo& h = RegisterHelperType(u"TIntegerHelper");
        // ToHexString goes through an unsigned cast and asks for eight digits, so -1 is formatted
        // as 4294967295, eight F digits.
        TClassRegistration<int32_t>(h)
            .Method(u"ToString", [](const int32_t& i) { return IntToStr(i); })
            .Method(u"ToHexString", [](const int32_t& i) { return IntToHex(uint32_t(i), 8); })
            .Method(u"ToDouble", [](const int32_t& i) { return double(i); });
        return &h;
    }();
    return info;
}

// Registers on every call. RegisterTypeHelpers keeps the results in static variables so that each
// float type is registered once.
template <class T> const TClassInfo* FloatHelperInfo(const char16_t* Name)
{
    TClassInfo& h = RegisterHelperType(Name);
    // Round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3, unlike the banker's
    // rounding of Pascal. Trunc drops the fraction: -2.7 gives -2.
    TClassRegistration<T>(h)
        .Method(u"ToString", [](const T& d) { return FloatToStr(double(d)); })
        .Method(u"Round", [](const T& d) { return int64_t(std::llround(double(d))); })
        .Method(u"Trunc", [](const T& d) { return int64_t(std::trunc(double(d))); })
        .Method(u"IsNan", [](const T& d) { return std::isnan(double(d)); });
    return &h;
}

} // namespace

void TQzScriptGlobal::RegisterTypeHelpers()
{
    StringHelper = StringHelperInfo();
    IntegerHelper = IntegerHelperInfo();
    static const TClassInfo* single = FloatHelperInfo<float>(u"TSingleHelper");
    static const TClassInfo* dbl = FloatHelperInfo<double>(u"TDoubleHelper");
    SingleHelper = single;
    DoubleHelper = dbl;
    // The descriptions are shared, but the binding to a script type name belongs to this global.
    // The pointers must be set before these calls, which pass them on.
    RegisterHelperClass(u"string", StringHelper);
    RegisterHelperClass(u"integer", IntegerHelper);
    RegisterHelperClass(u"single", SingleHelper);
    RegisterHelperClass(u"double", DoubleHelper);
}

// --- the built-ins ---------------------------------------------------------------------

void JQueryBuiltin(TQzScriptParser& Sender, TScriptStack& S, int Top, int N, Variant& Res)
{
    if (N < 1)
        Sender.ScriptErrorFmt(u"Parameter count mismatch for function %s", { String(u"$") });
    // The arguments fill the slots up to Top. With Top 7 and N 2, first is 6; with one argument,
    // first equals Top.
    const int first = Top - N + 1;
    TQzNode* node = nullptr;
    if (N >= 2) {
        TObject* o = VariantToObject(S[size_t(Top)]->GetValue());
        node = dynamic_cast<TQzNode*>(o);
        // A failed cast and a nil object both give null here, so both raise the cast error.
        if (!node)
            throw EInvalidCast(String(u"Invalid class typecast"));
    } else {
        // Without a context node the search starts at the script's document variable. This happens
        // before the query is looked at, so a single argument that is itself a node still needs a
        // document.
        TExVariable* doc = Sender.FindVariable(u"document", false, false);
        if (!doc)
            Sender.ScriptError(u"JQuery $() function is available only inside HTML document");
        node = dynamic_cast<TQzNode*>(VariantToObject(doc->GetValue()));
        if (!node)
            throw EInvalidCast(String(u"Invalid class typecast"));
    }
    const Variant q = S[size_t(first)]->GetValue();
    // The unique_ptr frees the list if a cast error is thrown before the hand-over at the end.
    auto list = std::make_unique<TQzScriptNodeList>();
    // A query that is already a node is not searched for. It becomes the only item of the result.
    if (q.IsObject()) {
        auto* only = dynamic_cast<TQzNode*>(VariantToObject(q));
        if (!only)
            throw EInvalidCast(String(u"Invalid class typecast"));
        list->List.AddNode(only);
    } else if (std::unique_ptr<TQzNodeList> found = node->GetJQueryList(q.AsString(), false)) {
        // The nodes are copied over because found is freed at the end of this branch. When the
        // search returns null the list stays empty, so scripts get a list with Count 0 and not
        // nil.
        for (int i = 0; i < found->GetCount(); ++i)
            list->List.AddNode(found->GetNode(i));
    }
    Res = ObjectToVariant(Sender.CreateObject(std::move(list)));
}

void TQzScriptGlobal::RegisterBuiltins()
{
    RegisterBuiltinStackFunctions(*this);
    // RegisterMagicFunc returns the function entry, so the object result type can be set on it.
    // Only JQuery and SetTimeout need this here, since the other two declare no result.
    RegisterMagicFunc(u"jquery", JQueryBuiltin, 2, u"function JQuery([Node: THtmlNode,] Query: string): TQzNodeList")
        ->ResultType = stcObject;
    RegisterMagicFunc(u"Async", AsyncBuiltin, -1,
        u"function Async(AsyncFunction, AfterFunction: procedure; [Params: array of variant])");
    RegisterMagicFunc(
        u"SetTimeout", SetTimeoutBuiltin, -1, u"function SetTimeout(AFunction: procedure; TimeOut: integer): TQzAsync")
        ->ResultType = stcObject;
    RegisterMagicFunc(u"ClearInterval", ClearIntervalBuiltin, -1, u"procedure ClearInterval(Async: TQzAsync)");
}

} // namespace qz
