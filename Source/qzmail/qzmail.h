#pragma once
// The mail sender: the MIME message, SMTP over TLS, the desktop's mail
// program, the mail dialog and its kept settings.

#include "qzmail/mailform.h"
#include "qzmail/mailmime.h"
#include "qzmail/mailprogram.h"
#include "qzmail/mailsettings.h"
#include "qzmail/smtp.h"
#include "qzmail/smtpconnection.h"
