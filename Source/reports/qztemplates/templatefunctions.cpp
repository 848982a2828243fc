// The built-in template functions: each takes the rendered body of its
// section and returns what the section writes, unescaped.

#include "platform/core/unitstart.h"
#include "platform/text/codepage.h"
#include "platform/text/formatsettings.h"
#include "qztemplates/fileroots.h"
#include "qztemplates/template.h"
#include "qztemplates/templatesunit.h"
#include "qzutils/datetimemask.h"
#include "qzutils/numutils.h"
#include "qzutils/textfiles.h"

namespace qz {

using plat::String;
using plat::StringView;

namespace {

// The body is a width, a blank and the text: "5 42" gives three blanks, then 42. Only the first
// blank splits, so later ones stay in the text, and a text already as wide as asked is never cut.
String PadLeft(const String& S)
{
    const size_t blank = S.find(u' ');
    if (blank == String::npos)
        return S;
    const int n = plat::StrToInt(StringView(S).substr(0, blank));
    const String rest = S.substr(blank + 1);
    if (int(rest.size()) >= n)
        return rest;
    return String(size_t(n) - rest.size(), u' ') + rest;
}

// A body that fails to convert comes back unchanged, so one odd value does not stop the render.
String FormatMoney(const String& S)
{
    try {
        // The picture's blanks in front of a short number are dropped.
        return plat::TrimLeft(plat::FormatFloat(u"# ### ### ##0.##", FastStrToFloat(S)));
    } catch (const plat::Exception&) {
        return S;
    }
}

String FormatDate(const String& S)
{
    // A bar wins over a blank, so that the value itself may hold one: "2024-01-05 10:30|dd.mm"
    // splits at the bar, "2024-01-05 dd.mm" at the blank.
    size_t sep = S.find(u'|');
    if (sep == String::npos)
        sep = S.find(u' ');
    if (sep == String::npos)
        return S;
    try {
        const plat::TDateTime v = StrToDateTimeMask(StringView(S).substr(0, sep), u"");
        if (v == 0)
            return S; // no date layout fits the value
        return plat::FormatDateTime(StringView(S).substr(sep + 1), v);
    } catch (const plat::Exception&) {
        return S;
    }
}

// "a=a:yes" gives "yes", "a=b:yes" the empty text. The first colon after the equals sign ends the
// right side, so "a=a:b:c" gives "b:c".
String Eq(const String& S)
{
    const size_t eq = S.find(u'=');
    if (eq == String::npos)
        return S;
    const StringView left = StringView(S).substr(0, eq);
    const size_t colon = S.find(u':', eq + 1);
    const StringView right
        = colon == String::npos ? StringView() : StringView(S).substr(eq + 1, colon - eq - 1);
    if (left != right)
        return String();
    return colon == String::npos ? S : S.substr(colon + 1);
}

String CharsToRects(const String& S)
{
    String r;
    // Each character takes 29 places with its markup, so 30 apiece avoids regrowth.
    r.reserve(S.size() * 30);
    for (char16_t c : S) {
        r += u"<div class=\"charrect\">";
        r += c;
        r += u"</div>";
    }
    return r;
}

String Include(const String& S)
{
    return plat::AnsiToString(FileToRawString(ConfineReportPath(S)));
}

void DoStartup()
{
    RegisterTemplateFunction(u"upper", [](const String& s) { return plat::UpperCase(s); });
    RegisterTemplateFunction(u"lower", [](const String& s) { return plat::LowerCase(s); });
    RegisterTemplateFunction(u"trim", [](const String& s) { return plat::Trim(s); });
    RegisterTemplateFunction(u"include", Include);
    RegisterTemplateFunction(u"charstorects", CharsToRects);
    RegisterTemplateFunction(u"padleft", PadLeft);
    // Here the body is the picture, and the clock is read at each call.
    RegisterTemplateFunction(u"date", [](const String& s) { return plat::FormatDateTime(s, plat::Now()); });
    RegisterTemplateFunction(u"formatmoney", FormatMoney);
    RegisterTemplateFunction(u"formatdate", FormatDate);
    RegisterTemplateFunction(u"eq", Eq);
}

void DoShutdown()
{
    ClearTemplateFunctions();
}

plat::TUnitLifetime& Lifetime()
{
    // Built on first use, so it is ready whichever entry point below is called first.
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

void QzTemplatesStartup()
{
    Lifetime().Startup();
}

void QzTemplatesShutdown()
{
    Lifetime().Shutdown();
}

void QzTemplatesEnsureStarted()
{
    // Only the first call constructs the guard; later calls do nothing.
    static const plat::TUnitStartGuard guard(Lifetime());
}

} // namespace qz
