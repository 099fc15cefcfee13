/*
 * Lists the computer's IPv4 addresses for the subnet test on cameras. SystemInterfaces gathers
 * plain facts from Qt and UsableInterfaces filters them without touching the system, so the filter
 * can run on any given list.
 */
#include "tallowmere/IpTable.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QtEndian>

std::vector<InterfaceFacts> SystemInterfaces() {
  std::vector<InterfaceFacts> out;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    InterfaceFacts facts;
    facts.name = i.name().toStdString();
    facts.up = i.flags().testFlag(QNetworkInterface::IsUp);
    facts.loopback = i.flags().testFlag(QNetworkInterface::IsLoopBack);
    for (const QNetworkAddressEntry& entry : i.addressEntries()) {
      if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
      // QHostAddress gives IPv4 addresses in host order.
      facts.ipv4.push_back({qToBigEndian<quint32>(entry.ip().toIPv4Address()),
                            qToBigEndian<quint32>(entry.netmask().toIPv4Address())});
    }
    out.push_back(std::move(facts));
  }
  return out;
}

std::vector<IpTable> UsableInterfaces(const std::vector<InterfaceFacts>& interfaces) {
  std::vector<IpTable> tables;
  for (const InterfaceFacts& i : interfaces) {
    if (!i.up || i.loopback) continue;
    for (const InterfaceFacts::Address& a : i.ipv4) {
      IpTable t;
      t.name = i.name;
      // The cast keeps the bits; IsInSameSubnet casts back to unsigned before comparing.
      t.ipAddr = static_cast<std::int32_t>(a.addressNet);
      t.ipMask = static_cast<std::int32_t>(a.maskNet);
      tables.push_back(t);
    }
  }
  return tables;
}

std::optional<std::vector<IpTable>> GetIpAddrTable(int* /*error*/) {
  const std::vector<InterfaceFacts> interfaces = SystemInterfaces();
  // Having interfaces but no usable one is not a failure: that gives an empty list.
  if (interfaces.empty()) return std::nullopt;
  return UsableInterfaces(interfaces);
}
