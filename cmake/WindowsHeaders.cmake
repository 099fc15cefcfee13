# Precompiled system headers for the Windows layers.
#
# Each file of Corvane's COM layer and of Wendle's window layers spends most of its compile time
# parsing the Windows headers (with OLE, about four seconds of a five-second file under mingw-w64).
# camtools_precompile_windows_headers(target [COM]) compiles them, with the standard headers those
# layers use, once for the target; COM adds the OLE and shell headers of the control.
# Only for targets whose every file includes <windows.h> already: the precompiled header is read
# before each file, so a portable file would see the Windows macros.

function(camtools_precompile_windows_headers target)
  set(headers <winsock2.h> <ws2tcpip.h> <windows.h> <commctrl.h>)
  if("COM" IN_LIST ARGN)
    list(APPEND headers <ole2.h> <olectl.h> <ocidl.h> <shlobj.h>)
  endif()
  list(APPEND headers <algorithm> <atomic> <cstdint> <cstring> <functional> <map> <memory> <mutex>
    <string> <vector>)
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
