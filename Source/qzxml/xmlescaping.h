#pragma once
// Escaping of text for XML output. Everything the XML writers emit is
// well-formed XML 1.0: a character that XML cannot hold at all (the C0
// controls other than TAB, LF and CR, an unpaired surrogate, U+FFFE and
// U+FFFF) is written as U+FFFD, since no character reference may stand for
// it either.
//
//  character             text content        attribute value
//  & < >                 "&amp;" "&lt;" "&gt;" in both
//  U+00A0                "&#160;"            "&#160;"
//  a surrogate pair      "&#x" + six upper-case hex digits + ";" (text)
//  TAB, LF               copied              "&#9;", "&#xA;"
//  double quote          copied              "&quot;"
// Everything else, CR and the apostrophe included, is copied. A text that
// needs no change comes back as it was (moved, not copied, from a temporary).

#include <array>
#include <cstdint>

#include "platform/text/ustring.h"

namespace qz {

// What the escaped text form of each code below U+0100 takes: 0 when the
// character is copied, else the length of what is written for it (1 for the
// replacement character). Filled at the unit's start-up.
const std::array<uint8_t, 256>& XMLTextEscapeLengths();

// True with the characters that escaping adds (Extra) when `S` changes.
bool XMLTextEscapeNeeded(plat::StringView S, int& Extra);

plat::String EscapeXMLText(const plat::String& S);
plat::String EscapeXMLText(plat::String&& S);
// An attribute value: the characters XML cannot hold replaced, then
// EscapeXMLAttributeValue.
plat::String EscapeXMLAttribute(const plat::String& S);

// The content of a comment, CDATA section or processing instruction, made
// safe to stand between its delimiters: the characters XML cannot hold
// replaced; in a comment "--" becomes "- -" and a final "-" gets a blank
// after it; in a CDATA section each "]]>" is split over two sections
// ("]]" ends one, a new one starts with ">"); in an instruction "?>"
// becomes "? >". Text that needs nothing comes back as it was.
plat::String XMLCommentText(const plat::String& S);
plat::String XMLCDataText(const plat::String& S);
plat::String XMLInstructionText(const plat::String& S);
// Whether the text of a processing instruction can stand as one: it begins
// with a target that is an XML name without ":" (as namespaces require),
// followed by a blank or nothing. The
// target "xml" (in any case) is the xml declaration, which only the very
// start of a document may hold, as "xml version=...".
bool IsXMLInstruction(plat::StringView S, bool AtDocumentStart);

} // namespace qz
