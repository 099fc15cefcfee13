/*
 * Turns a search reply into a Camera record and renders its fields as text. CameraFromReply copies
 * the raw bytes and sends the name through ApplyNameRule, which relies on the UTF-8 conversion
 * below. Addresses and the port stay in network order inside the record; PortHost and the dotted
 * formatters read them byte by byte, so their results do not depend on the machine's endianness.
 */
#include "tallowmere/Camera.h"

#include <cstdio>
#include <cstring>

#include <QStringDecoder>
#include <QStringEncoder>

#include "codec/Utf8Check.h"

namespace {

std::string Bounded(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return std::string(field, n);
}

const std::uint8_t* Bytes(const std::uint32_t& v) { return reinterpret_cast<const std::uint8_t*>(&v); }

}  // namespace

std::string Camera::IdText() const { return Bounded(id, sizeof id); }
std::string Camera::AliasBytes() const { return Bounded(alias, sizeof alias); }

// Byte 0 is the high byte: the stored bytes 0x1F 0x90 give 0x1F90, which is 8080.
std::uint16_t Camera::PortHost() const {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&port);
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

// Fields are compared over their full width, so bytes after a NUL count too: two aliases that read
// the same but differ in their tails are unequal. The two flags take part as well.
bool Camera::operator==(const Camera& o) const {
  return std::memcmp(id, o.id, sizeof id) == 0 && std::memcmp(user, o.user, sizeof user) == 0 &&
         std::memcmp(pwd, o.pwd, sizeof pwd) == 0 && std::memcmp(alias, o.alias, sizeof alias) == 0 &&
         ip == o.ip && mask == o.mask && gateway == o.gateway && dns == o.dns && port == o.port &&
         sysver == o.sysver && appver == o.appver && same_subnet == o.same_subnet && updated == o.updated;
}

bool Utf8ToEncoding(const char* source, char* destination, std::size_t size, QStringConverter::Encoding encoding) {
  if (size == 0) return false;
  // Emptied up front, so each failure return below leaves an empty string; with size 0 there is
  // not even room for the terminator.
  destination[0] = '\0';
  // Stateless makes a character cut off at the end an error; a stateful decoder would keep the
  // partial bytes and wait for more.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString text = decoder.decode(QByteArrayView(source));
  if (decoder.hasError()) return false;
  QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
  const QByteArray encoded = encoder.encode(text);
  // Some encoders put a substitute in place of a character they cannot hold without saying so:
  // the text must come back unchanged.
  QStringDecoder back(encoding, QStringConverter::Flag::Stateless);
  if (encoder.hasError() || back.decode(encoded) != text) return false;
  // The extra 1 is the terminator: 20 encoded bytes fit a 21-byte field, 21 do not. An embedded
  // NUL, as UTF-16 output would have, would cut the text short for C string readers.
  if (static_cast<std::size_t>(encoded.size()) + 1 > size || encoded.contains('\0')) return false;
  std::memcpy(destination, encoded.constData(), static_cast<std::size_t>(encoded.size()));
  destination[encoded.size()] = '\0';
  return true;
}

bool utf82ansi(const char* source, char* destination, std::size_t size) {
  return Utf8ToEncoding(source, destination, size, QStringConverter::System);
}

QString SystemEncodedText(const std::string& bytes) {
  QStringDecoder decoder(QStringConverter::System);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void ApplyNameRule(const char (&received)[kMoiAliasSize], char (&alias)[kMoiAliasSize]) {
  std::memset(alias, 0, sizeof alias);
  // is_utf8 wants a terminated text: a name filling all 21 bytes is bounded here.
  char scratch[kMoiAliasSize + 1] = {};
  std::memcpy(scratch, received, kMoiAliasSize);
  if (scratch[0] == '\0') return;
  if (is_utf8(scratch)) {
    // The result can be ignored because a failed conversion leaves alias empty.
    utf82ansi(scratch, alias, sizeof alias);
  } else {
    std::memcpy(alias, received, sizeof alias);
  }
}

Camera CameraFromReply(const MoiSearchReply& r) {
  Camera c;
  std::memcpy(c.id, r.id, sizeof c.id);
  ApplyNameRule(r.alias, c.alias);
  c.ip = r.ip;
  c.mask = r.mask;
  c.gateway = r.gateway;
  c.dns = r.dns;
  c.port = r.port;
  std::memcpy(&c.sysver, r.sysver, 4);
  std::memcpy(&c.appver, r.appver, 4);
  return c;
}

bool IsInSameSubnet(const Camera& camera, const std::vector<IpTable>* interfaces) {
  if (!interfaces) return false;
  for (const IpTable& t : *interfaces) {
    const auto tMask = static_cast<std::uint32_t>(t.ipMask);
    const auto tAddr = static_cast<std::uint32_t>(t.ipAddr);
    if (tMask == camera.mask && (camera.mask & tAddr) == (camera.mask & camera.ip)) return true;
  }
  return false;
}

std::string DottedAddress(std::uint32_t addressNet) { return DottedVersion(addressNet); }

std::string DottedVersion(std::uint32_t version) {
  const std::uint8_t* b = Bytes(version);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

std::string getCameraURL(const Camera& camera) {
  char text[40];
  const std::string ip = DottedAddress(camera.ip);
  if (camera.PortHost() == 80)
    std::snprintf(text, sizeof text, "http://%s", ip.c_str());
  else
    std::snprintf(text, sizeof text, "http://%s:%d", ip.c_str(), camera.PortHost());
  return text;
}
