#pragma once
// The servers the mail tests talk to: the real SMTP servers of
// smtp_server.py (started once per test program), and a scripted server on
// a thread that answers each command with the next reply of its script, so
// every failure of the dialogue can be staged.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/ustring.h"
#include "script_server.h"

namespace qztest {

class MailServers {
public:
    // False, with the reason in Error(), when the servers did not start.
    bool Start();
    void Stop();

    int Tls() const { return FPorts[0]; }
    int WrongName() const { return FPorts[1]; }
    int Plain() const { return FPorts[2]; }
    // TLS from the first byte, as on port 465.
    int Implicit() const { return FPorts[3]; }
    const std::string& Error() const { return FError; }
    plat::String CAFile() const;
    // How many messages the servers took so far.
    int Received() const;
    // The bytes of message n (from 1) and its envelope record (JSON text).
    std::string Message(int n) const;
    std::string Envelope(int n) const;

private:
    ScriptServer FServer;
    int FPorts[4] = {};
    std::string FFolder;
    std::string FError;
};

// Runs python3 with the MIME reader script on a message; its JSON answer.
std::string ParseWithPython(const std::string& Message);

// A one-connection server: Replies[0] is the greeting, and each line the
// client sends is answered with the next reply (the message after "354" is
// read up to its "." line first). In a reply, "|" splits it into packets
// sent 50 ms apart; a reply ending in "<close>" closes the connection once
// the text before it is sent; "<silent>"
// answers nothing until the client goes. After the script the server reads
// on, recording, until the client closes.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<std::string> Replies);
    ~ScriptedServer();
    int Port() const { return FPort; }
    // Waits for the connection to end; the lines received, the message
    // without its "." line.
    const std::vector<std::string>& Commands();
    const std::string& Data();
    bool Connected();

private:
    void Run();
    std::vector<std::string> FReplies;
    std::vector<std::string> FCommands;
    std::string FData;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FConnected { false };
    std::thread FThread;
};

// A port of 127.0.0.1 on which nothing listens.
int RefusingPort();

} // namespace qztest
