#pragma once
// Handing a message to the desktop's mail program, which opens its compose
// window with the recipient, subject, body and attachment filled in: the
// freedesktop "xdg-email" command, run directly (never through a shell)
// and waited for. Failures raise EMAPIError with the texts of the mail
// programs' error codes (MAPIErrorText); no mail program at all shows as
// code 1, "The user canceled one of the dialog boxes. No message was sent.".

#include <cstdint>

#include "platform/core/exceptions.h"
#include "platform/text/ustring.h"

namespace qz {

class EMAPIError : public plat::Exception {
public:
    using Exception::Exception;
};

// The text of a mail program error code; "Unknown MAPI error %d" for codes
// that have none.
plat::String MAPIErrorText(int Code);

// UIParam names the window the compose window belongs to (unused here: the
// mail program places its own window). The texts are in the system code
// page. An empty body is sent as a single blank. Recipients beginning with
// "-" (which the command would read as an option) fail with code 25;
// line breaks and NUL in the recipient or subject with EMAPIError's
// "The ... holds a line break or a NUL character: nothing was sent".
void SendMailMAPI(uintptr_t UIParam, const plat::RawString& AddressTo, const plat::RawString& Subject,
    const plat::RawString& Body, const plat::RawString& AttachmentFile);

// The command run, "xdg-email" by default (searched on PATH); tests set
// their own.
void SetMailProgram(const plat::String& Program);

} // namespace qz
