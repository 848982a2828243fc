/*
 * Starts the mail command as a child process with the message as its arguments, waits for it to
 * exit and turns failures into EMAPIError. SendMailMAPI checks the header texts and the attachment
 * before a process exists, then builds the argument list, and an exit status other than 0 goes
 * through CodeOfExit and MAPIErrorText. The command name is shared by the whole process, so
 * SetMailProgram changes it for every later send.
 */
#include "qzmail/mailprogram.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "qzmail/mailmime.h"

extern char** environ;

namespace qz {

using namespace plat;

namespace {

// The static is built at the first call, so the default is in place whichever of the callers comes
// first.
String& Program()
{
    static String program = u"xdg-email";
    return program;
}

[[noreturn]] void Fail(int Code)
{
    throw EMAPIError(MAPIErrorText(Code));
}

// The exit codes of xdg-email as the mail program error codes.
int CodeOfExit(int Status)
{
    // The statuses not listed share the unspecified error: exit 4 becomes code 2.
    switch (Status) {
    case 2:
        return 11; // a file does not exist
    case 3:
        return 1; // no mail program to run: as without a mail system
    case 5:
        return 12; // no permission to read a file
    default:
        return 2;
    }
}

} // namespace

String MAPIErrorText(int Code)
{
    switch (Code) {
    case 1:
        return u"The user canceled one of the dialog boxes. No message was sent.";
    case 2:
        return u"One or more unspecified errors occurred. No message was sent.";
    case 3:
        return u"There was no default logon, and the user failed to log on successfully when the logon dialog box "
               u"was displayed. No message was sent.";
    case 5:
        return u"There was insufficient memory to proceed. No message was sent.";
    case 9:
        return u"There were too many file attachments. No message was sent.";
    case 10:
        return u"There were too many recipients. No message was sent.";
    case 11:
        return u"The specified attachment was not found. No message was sent.";
    case 12:
        return u"The specified attachment could not be opened. No message was sent.";
    case 14:
        return u"A recipient did not appear in the address list. No message was sent.";
    case 15:
        return u"The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC. No message was sent.";
    case 18:
        return u"The text in the message was too large. No message was sent.";
    case 21:
        return u"A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not "
               u"set. No message was sent.";
    case 25:
        return u"One or more recipients were invalid or did not resolve to any address.";
    default:
        return Format(u"Unknown MAPI error %d", { Code });
    }
}

void SetMailProgram(const String& Program_)
{
    Program() = Program_.empty() ? String(u"xdg-email") : Program_;
}

void SendMailMAPI(uintptr_t, const RawString& AddressTo, const RawString& Subject, const RawString& Body,
    const RawString& AttachmentFile)
{
    const String to = AnsiToString(AddressTo), subject = AnsiToString(Subject);
    try {
        CheckHeaderText(to, u"recipient list");
        CheckHeaderText(subject, u"subject");
    } catch (const EQzMailHeaderError& e) {
        // EQzMailHeaderError is no EMAPIError, so it is raised again under that type with its text
        // kept; callers then need to catch one type.
        throw EMAPIError(e.Message());
    }
    if (!to.empty() && to[0] == u'-')
        Fail(25);
    std::string attachment;
    if (!AttachmentFile.empty()) {
        attachment = StringToUTF8(AnsiToString(AttachmentFile));
        struct stat st;
        // stat follows symbolic links, so a link to a regular file passes, while a directory fails
        // like a missing file.
        if (stat(attachment.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            Fail(11);
        if (access(attachment.c_str(), R_OK) != 0)
            Fail(12);
    }

    std::vector<std::string> args { StringToUTF8(Program()), "--utf8" };
    if (!subject.empty())
        args.insert(args.end(), { "--subject", StringToUTF8(subject) });
    args.insert(args.end(), { "--body", Body.empty() ? std::string(" ") : StringToUTF8(AnsiToString(Body)) });
    if (!attachment.empty())
        args.insert(args.end(), { "--attach", attachment });
    if (!to.empty())
        args.push_back(StringToUTF8(to));
    // The pointers lead into the strings of args, so args must not grow or change between here and
    // the spawn. The null pointer added last ends the list.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawnp returns the error number itself instead of setting errno.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        Fail(1); // no mail program: as without a mail system
    int status = 0;
    // A signal handler may interrupt the wait, which is then repeated. Another failure, such as
    // ECHILD when the process ignores SIGCHLD, leaves the outcome unknown and gives code 2.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            Fail(2);
    // A child ended by a signal has no exit status; WEXITSTATUS means something only after this
    // test.
    if (!WIFEXITED(status))
        Fail(2);
    if (WEXITSTATUS(status) != 0)
        Fail(CodeOfExit(WEXITSTATUS(status)));
}

} // namespace qz
