#pragma once
// The mail sender: the MIME message, SMTP over TLS, the desktop's mail
// program, and the mail dialog's kept settings.

#include "qzmail/mailmime.h"
#include "qzmail/mailprogram.h"
#include "qzmail/mailsettings.h"
#include "qzmail/smtp.h"
#include "qzmail/smtpconnection.h"
