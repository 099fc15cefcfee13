#pragma once
// Runs a program with administrator rights through polkit's pkexec: a fixed argument list, no shell.
#include <QString>
#include <QStringList>
#include <functional>

struct PrivilegedCommand {
  QString program;  // absolute path
  QStringList arguments;
};

// Starts program with arguments; returns 0 when started, -1 otherwise.
using CommandRunner = std::function<int(const QString& program, const QStringList& arguments)>;

// The system's equivalent of "/usr/sbin/arp -d -a", wrapped in pkexec.
PrivilegedCommand ArpFlushCommand();

// The default runner: starts the process detached (the authentication dialog belongs to polkit).
int StartDetachedCommand(const QString& program, const QStringList& arguments);
