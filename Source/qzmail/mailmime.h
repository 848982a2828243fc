#pragma once
// The MIME message the mail sender sends: a multipart/mixed message with a
// text body, an optional attachment file and optional parts (HTML, inline
// images with a Content-ID, further attachments) described by the children
// of an XML node, each carried in base64. Header texts that are not ASCII
// become RFC 2047 encoded words.
//
// Text that could end a header line early (CR, LF or NUL in the sender, the
// recipients, the subject or the name of a part) is refused with
// EQzMailHeaderError before anything is built, so a caller's text can never
// add header lines or SMTP commands of its own.

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/guid.h"
#include "platform/text/ustring.h"

namespace qz {

class TQzXMLNode;

// Derived from the platform's base exception, as the sender's other errors.
class EQzMailHeaderError : public plat::Exception {
public:
    using Exception::Exception;
};

// True when S is empty or every character is at most U+007F.
bool IsASCIIText(plat::StringView S);

// ASCII text as it stands; other text as encoded words "=?utf-8?B?...?="
// of whole characters, each at most 75 characters long, the second and
// later ones on folded lines (CR LF and a blank before each).
plat::RawString EncodeHeaderText(plat::StringView S);

// "Wed, 07 Jan 2026 09:05:03 -0330": the local time and its offset from UTC
// in minutes (east positive).
plat::String RFC822Date(plat::TDateTime Local, int UTCOffsetMinutes);
// The same for now.
plat::String RFC822Date();

// What makes each message unique: the local time with its zone, which
// gives the Date header and the message identifier, and the GUID of the
// part boundary.
struct TQzMailStamp {
    plat::TDateTime Local = 0;
    int UTCOffsetMinutes = 0;
    plat::TGUID Boundary;
};
TQzMailStamp MailStampNow();

// EQzMailHeaderError "The <What> holds a line break or a NUL character:
// nothing was sent" when Text holds CR, LF or NUL.
void CheckHeaderText(plat::StringView Text, plat::StringView What);

// Builds the message into Msg (every line ends with CR LF). From is
// "Name <address>" or a bare address; AddressTo a comma-separated list;
// AttachmentFile a file read whole (its file error passes on); Parts may be
// null. Each element child of Parts is one part: attribute "content-type"
// (text/html makes it the HTML body, UTF-8), "name", "content-id", and its
// text value, whose characters are the part's bytes in the system code page
// (UTF-8 for HTML).
void BuildMIMEMessage(plat::RawString& Msg, const plat::String& From, const plat::String& AddressTo,
    const plat::String& Subject, const plat::String& Body, const plat::String& AttachmentFile, bool ConfirmReceipt,
    const TQzXMLNode* Parts, const TQzMailStamp& Stamp);
void BuildMIMEMessage(plat::RawString& Msg, const plat::String& From, const plat::String& AddressTo,
    const plat::String& Subject, const plat::String& Body, const plat::String& AttachmentFile, bool ConfirmReceipt,
    const TQzXMLNode* Parts);

} // namespace qz
