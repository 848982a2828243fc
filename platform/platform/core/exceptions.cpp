/*
 * Builds exceptions that hold their message in UTF-16 and, for what(), in UTF-8, and gives the
 * library single points that raise common run-time errors.
 */
#include "platform/core/exceptions.h"

namespace plat {

// FWhat is made from FMessage, as msg has been moved from by then; FMessage must stay declared
// first.
Exception::Exception(String msg)
    : FMessage(std::move(msg))
    , FWhat(StringToUTF8(FMessage))
{
}

Exception::Exception(StringView fmt, std::initializer_list<FormatArg> args)
    : Exception(Format(fmt, args))
{
}

void Exception::SetMessage(String msg)
{
    FMessage = std::move(msg);
    FWhat = StringToUTF8(FMessage);
}

EOSError::EOSError(int errorCode, StringView text)
    : Exception(u"System Error.  Code: %d.\n%s", { errorCode, text })
    , FErrorCode(errorCode)
{
}

void AssertFailure(StringView unit, int line, StringView message)
{
    throw EAssertionFailed(u"%s (%s, line %d)", { String(message), String(unit), line });
}

void OutOfMemoryError()
{
    throw EOutOfMemory(u"Out of memory");
}

void AbstractError()
{
    throw EAbstractError(u"Abstract Error");
}

} // namespace plat
