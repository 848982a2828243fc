#pragma once
// QR codes: the encoder of QR Code Model 2 symbols and the report element
// "qrcode" that writes a symbol as inline SVG.

#include "qzqrcode/qrcode.h"
#include "qzqrcode/qrcodeelement.h"
