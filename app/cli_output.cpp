// Texts for the user on standard output and standard error.
#include "cli_output.h"

#include "platform.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

namespace {

bool utf8Output = false;
std::recursive_mutex outputLock;

}  // namespace

std::unique_lock<std::recursive_mutex> LockOutput() {
    return std::unique_lock<std::recursive_mutex>(outputLock);
}

void SetUtf8Output(bool utf8) {
    utf8Output = utf8;
}

void WriteText(std::FILE* stream, const Text& utf8) {
    const auto held = LockOutput();
#if defined(_WIN32)
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // What the C library holds goes out first, so the lines keep their order.
        std::fflush(stream);
        const std::wstring wide = WideFromUtf8(utf8);
        DWORD written = 0;
        WriteConsoleW(handle, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const Text bytes = utf8Output ? utf8 : NarrowFromUtf8(utf8.c_str());
#else
    const Text& bytes = utf8;
#endif
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

void PrintLine(std::FILE* stream, const Text& utf8) {
    WriteText(stream, utf8 + "\n");
}
