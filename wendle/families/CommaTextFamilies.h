#pragma once
// Families 1 ("IMAGIA"), 7 ("TOLVA") and 999 ("TOLVACAM"): one line of comma-separated fields per
// datagram on UDP port 10000, without a terminating zero byte.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wendle/families/DatagramSocket.h"
#include "wendle/families/DevInfo.h"
#include "wendle/families/FamilyTable.h"

constexpr std::uint16_t kCommaTextPort = 10000;

// The searches; each returns whether the datagram went out (the burst skips the TOLVA query when the
// IMAGIA query failed).
bool SendImagiaQuery(std::uint16_t port, IDatagramSocket& socket);
bool SendTolvaQuery(std::uint16_t port, IDatagramSocket& socket);
bool SendTolvacamQuery(std::uint16_t port, IDatagramSocket& socket);

// Readers. A reply is taken only when it holds every field its reader reads (family 1: 19 fields, 20
// when field 17 is not "1"; family 7: 18, or 20; family 999: 17) and field 0 is the family's word;
// otherwise false and the record is untouched.
bool ParseImagia(const std::uint8_t* data, std::size_t size, TDevInfo* record);
bool ParseTolva(const std::uint8_t* data, std::size_t size, TDevInfo* record);
bool ParseTolvacam(const std::uint8_t* data, std::size_t size, TDevInfo* record);

// The configuration lines. A comma, CR or LF inside a value would shift every later field: such
// values are refused (ImagiaSetCheck / TolvacamSetCheck name the reason) and nothing is built.
std::string BuildImagiaLine(const std::string& user, const std::string& password, const TDevInfo& newRecord,
                            const TDevInfo& oldRecord);
std::string BuildTolvacamLine(const std::string& user, const std::string& password, const TDevInfo& newRecord,
                              const TDevInfo& oldRecord);
const char* ImagiaSetCheck(const std::string& user, const std::string& password, const TDevInfo& newRecord,
                           const TDevInfo& oldRecord);
const char* TolvacamSetCheck(const std::string& user, const std::string& password, const TDevInfo& newRecord,
                             const TDevInfo& oldRecord);

// Writers: refuse values the line cannot carry (false, nothing sent); otherwise wait 10 ms and
// broadcast the line. True when it went out. The family-1 line always goes to port 10000; the
// family-999 line to the given port.
bool SetImagia(IDatagramSocket& socket, std::uint16_t port, const std::string& user, const std::string& password,
               const TDevInfo& newRecord, const TDevInfo& oldRecord);
bool SetTolvacam(IDatagramSocket& socket, std::uint16_t port, const std::string& user,
                 const std::string& password, const TDevInfo& newRecord, const TDevInfo& oldRecord);

// The hidden family-1 command "IMAGIAQUERY,3," + Mac, broadcast to port 10000. True when it went out;
// a Mac holding a comma, CR or LF is refused (false, nothing sent).
bool SendImagiaCommand3(IDatagramSocket& socket, const std::string& mac);

extern const FamilyEntry kImagiaFamily;
extern const FamilyEntry kTolvaFamily;
extern const FamilyEntry kTolvacamFamily;
