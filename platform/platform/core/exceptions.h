#pragma once
// The base exception of the library and the run-time library's exception
// classes that library code raises. Every exception carries a UTF-16 Message;
// what() gives it in UTF-8.

#include <exception>
#include <initializer_list>
#include <string>

#include "platform/text/format.h"
#include "platform/text/ustring.h"

namespace plat {

class Exception : public std::exception {
public:
    explicit Exception(String msg);
    Exception(StringView fmt, std::initializer_list<FormatArg> args);

    const String& Message() const noexcept { return FMessage; }
    void SetMessage(String msg);
    const char* what() const noexcept override { return FWhat.c_str(); }

private:
    String FMessage;
    std::string FWhat;
};

#define PLAT_DECLARE_EXCEPTION(Name, Base)                                                                             \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    };

PLAT_DECLARE_EXCEPTION(EConvertError, Exception)
PLAT_DECLARE_EXCEPTION(EListError, Exception)
PLAT_DECLARE_EXCEPTION(EStringListError, Exception)
PLAT_DECLARE_EXCEPTION(EAssertionFailed, Exception)
PLAT_DECLARE_EXCEPTION(EOutOfMemory, Exception)
PLAT_DECLARE_EXCEPTION(EAbstractError, Exception)
PLAT_DECLARE_EXCEPTION(EInvalidCast, Exception)
PLAT_DECLARE_EXCEPTION(EInvalidOperation, Exception)
PLAT_DECLARE_EXCEPTION(EInvalidPointer, Exception)
PLAT_DECLARE_EXCEPTION(EArgumentException, Exception)
PLAT_DECLARE_EXCEPTION(EStreamError, Exception)
PLAT_DECLARE_EXCEPTION(EFOpenError, EStreamError)
PLAT_DECLARE_EXCEPTION(EFCreateError, EStreamError)
PLAT_DECLARE_EXCEPTION(EReadError, EStreamError)
PLAT_DECLARE_EXCEPTION(EWriteError, EStreamError)
PLAT_DECLARE_EXCEPTION(EEncodingError, Exception)
// The class library's zlib errors.
PLAT_DECLARE_EXCEPTION(EZLibError, Exception)
PLAT_DECLARE_EXCEPTION(EZCompressionError, EZLibError)
PLAT_DECLARE_EXCEPTION(EZDecompressionError, EZLibError)
// Fonts that cannot be found or read, image data that cannot be decoded.
PLAT_DECLARE_EXCEPTION(EFontError, Exception)
PLAT_DECLARE_EXCEPTION(EImageError, Exception)
// Index and range checks ("Variable index out of bound"), integer division by
// zero ("Division by zero"), floating-point faults, and Variant values that
// cannot be converted or combined.
PLAT_DECLARE_EXCEPTION(ERangeError, Exception)
PLAT_DECLARE_EXCEPTION(EDivByZero, Exception)
PLAT_DECLARE_EXCEPTION(EZeroDivide, Exception)
PLAT_DECLARE_EXCEPTION(EInvalidOp, Exception)
PLAT_DECLARE_EXCEPTION(EVariantError, Exception)
// Misuse of threads and of the main-thread queue.
PLAT_DECLARE_EXCEPTION(EThread, Exception)

// An error reported by the operating system or a system library, with its
// code: "System Error.  Code: <code>.\n<text>".
class EOSError : public Exception {
public:
    EOSError(int errorCode, StringView text);
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

// Raises EAssertionFailed with the run-time library's text:
// "<Message> (<Unit>, line <Line>)", e.g. "Assertion failure (Source\qzutils, line 6067)".
[[noreturn]] void AssertFailure(StringView unit, int line, StringView message = u"Assertion failure");

// Raises EOutOfMemory ("Out of memory").
[[noreturn]] void OutOfMemoryError();

// Raises EAbstractError ("Abstract Error") for an operation a class must override.
[[noreturn]] void AbstractError();

} // namespace plat
