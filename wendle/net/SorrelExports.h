#pragma once
// The exports of the closed device-search library SORRELClient.dll as Wendle calls them.
// Standard-call convention with undecorated names; 16-bit values travel in 32-bit slots.
#include <cstdint>

#define SORREL_CALL __stdcall

// The found-device callback: one call per device, argument 15 is the context given to the search.
typedef void(SORREL_CALL* SorrelFoundCallback)(std::uintptr_t unused1, const char* name, std::uintptr_t unused3,
                                               const char* ip, const unsigned char* mac, std::uint32_t httpPort,
                                               std::uint32_t dataPort, const char* mask, const char* gateway,
                                               const char* param10, const char* dns1, std::uint32_t param12,
                                               std::uint32_t param13, std::uint32_t dhcp, void* context);

typedef std::int32_t(SORREL_CALL* SorrelSearchServers)(std::int32_t timeoutMs, std::int32_t flag,
                                                        SorrelFoundCallback callback, void* context,
                                                        std::int32_t zero);

typedef std::int32_t(SORREL_CALL* SorrelConfigServer)(const unsigned char* mac, const char* user,
                                                       const char* password, const char* name, const char* ip,
                                                       std::uint32_t httpPort, std::uint32_t dataPort,
                                                       const char* mask, const char* gateway, const char* param10,
                                                       const char* dns1, std::uint32_t param12, std::int32_t dhcp);

typedef void(SORREL_CALL* SorrelStopSearch)();

#define SORREL_SEARCH_SERVERS "SORREL_SearchServers"
#define SORREL_CONFIG_SERVER "SORREL_ConfigServer"
#define SORREL_STOP_SEARCH "SORREL_StopSearch"
