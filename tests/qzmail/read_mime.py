#!/usr/bin/env python3
"""Reads a MIME message with Python's email package and prints what it
found as JSON: the decoded headers, and for each leaf part its content type,
charset, disposition, file name, name parameter, Content-ID, size and the
SHA-256 of its decoded bytes, plus every defect the parser noted.

Usage: read_mime.py <message file>
"""

import email
import email.policy
import hashlib
import json
import sys


def main(path):
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    defects = [type(d).__name__ for d in msg.defects]
    parts = []
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects]
        if part.is_multipart():
            continue
        data = part.get_payload(decode=True) or b""
        parts.append({
            "type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "disposition": part.get_content_disposition(),
            "filename": part.get_filename(),
            "name": part.get_param("name"),
            "cid": part.get("Content-ID"),
            "size": len(data),
            "sha256": hashlib.sha256(data).hexdigest(),
        })
    print(json.dumps({
        "from": str(msg["From"]),
        "reply_to": str(msg["Reply-To"]),
        "to": str(msg["To"]),
        "subject": str(msg["Subject"]),
        "date": str(msg["Date"]),
        "message_id": str(msg["Message-ID"]),
        "multipart": msg.get_content_type(),
        "boundary": msg.get_boundary(),
        "parts": parts,
        "defects": defects,
    }, ensure_ascii=False, sort_keys=True))


if __name__ == "__main__":
    main(sys.argv[1])
