#include "tallowmere/PrivilegedRunner.h"

#include <QFileInfo>
#include <QProcess>

namespace {

QString FirstExisting(const QStringList& candidates) {
  for (const QString& path : candidates)
    if (QFileInfo(path).isExecutable()) return path;
  return candidates.first();
}

}  // namespace

PrivilegedCommand ArpFlushCommand() {
  // Linux has no "arp -d -a"; deleting every neighbour entry is "ip -s -s neigh flush all".
  const QString ip = FirstExisting({QStringLiteral("/usr/sbin/ip"), QStringLiteral("/sbin/ip"),
                                    QStringLiteral("/usr/bin/ip"), QStringLiteral("/bin/ip")});
  return {QStringLiteral("/usr/bin/pkexec"),
          {ip, QStringLiteral("-s"), QStringLiteral("-s"), QStringLiteral("neigh"), QStringLiteral("flush"),
           QStringLiteral("all")}};
}

int StartDetachedCommand(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments) ? 0 : -1;
}
