// What another process sees of vostrel.exe's key while the tool waits for its password: the
// command line of its process parameters, read as any process list reads it
// (NtQueryInformationProcess, then ReadProcessMemory), and every copy of the key's text in its
// memory, ASCII or UTF-16.
//
//   command_line_probe.exe TOOL
//
// Starts TOOL login --name alice --challenge 0x1234ABCD --key C0FFEE15BEEF --password-stdin
// with a pipe for standard input, waits (up to 30 s) until the command line no longer shows the
// key, then prints three lines for tests/cli_test.py: "command line: " and the text (UTF-8),
// "copies: " and the number of copies of the key's text in the tool's memory, and "answer: "
// and what the tool printed once given the password. Exit status 0 unless something failed to
// run.
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <winternl.h>

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kKey[] = "C0FFEE15BEEF";

std::string Utf8(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                            nullptr, nullptr);
    }
    return out;
}

template <typename T>
bool Read(HANDLE process, const void* at, T& out) {
    SIZE_T n = 0;
    return ReadProcessMemory(process, at, &out, sizeof out, &n) != 0 && n == sizeof out;
}

// The process parameters' command line, as Length says, or nothing.
bool CommandLineOf(HANDLE process, std::wstring& out) {
    PROCESS_BASIC_INFORMATION basic{};
    ULONG n = 0;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, &n) != 0)
        return false;
    PEB peb{};
    RTL_USER_PROCESS_PARAMETERS parameters{};
    if (!Read(process, basic.PebBaseAddress, peb) ||
        !Read(process, peb.ProcessParameters, parameters)) {
        return false;
    }
    out.assign(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    SIZE_T got = 0;
    return ReadProcessMemory(process, parameters.CommandLine.Buffer, out.data(),
                             parameters.CommandLine.Length, &got) != 0;
}

// Copies of the key's text, ASCII or UTF-16, in every committed page the process can read.
std::size_t CopiesOfKey(HANDLE process) {
    const std::string ascii = kKey;
    std::string wide;
    for (const char c : ascii) wide += {c, '\0'};
    std::size_t copies = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* at = nullptr;
         VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (region.State != MEM_COMMIT || (region.Protect & readable) == 0 ||
            (region.Protect & PAGE_GUARD) != 0) {
            continue;
        }
        std::string bytes(region.RegionSize, '\0');
        SIZE_T got = 0;
        if (ReadProcessMemory(process, region.BaseAddress, bytes.data(), bytes.size(), &got) == 0)
            continue;
        bytes.resize(got);
        for (const std::string* text : std::initializer_list<const std::string*>{&ascii, &wide}) {
            for (std::size_t i = bytes.find(*text); i != std::string::npos;
                 i = bytes.find(*text, i + 1)) {
                ++copies;
            }
        }
    }
    return copies;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        std::fprintf(stderr, "usage: command_line_probe.exe TOOL\n");
        return 2;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE stdin_read = nullptr, stdin_write = nullptr, stdout_read = nullptr,
           stdout_write = nullptr;
    if (!CreatePipe(&stdin_read, &stdin_write, &inherit, 0) ||
        !CreatePipe(&stdout_read, &stdout_write, &inherit, 0)) {
        return 2;
    }
    SetHandleInformation(stdin_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(stdout_read, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + std::wstring(argv[1]) +
                           L"\" login --name alice --challenge 0x1234ABCD --key " +
                           std::wstring(kKey, kKey + 12) + L" --password-stdin";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdin_read;
    startup.hStdOutput = stdout_write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        std::fprintf(stderr, "cannot start the tool: error %lu\n", GetLastError());
        return 2;
    }
    CloseHandle(stdin_read);
    CloseHandle(stdout_write);
    // The tool takes the key as it parses its command line, before it reads the password.
    std::wstring shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CommandLineOf(child.hProcess, shown) &&
           shown.find(std::wstring(kKey, kKey + 12)) != std::wstring::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A moment more: the key is taken, the password not yet given, so the tool is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CommandLineOf(child.hProcess, shown);
    std::printf("command line: %s\n", Utf8(shown).c_str());
    std::printf("copies: %zu\n", CopiesOfKey(child.hProcess));
    DWORD written = 0;
    WriteFile(stdin_write, "secret\n", 7, &written, nullptr);
    CloseHandle(stdin_write);
    std::string answer;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(stdout_read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        answer.append(buffer, got);
    WaitForSingleObject(child.hProcess, 30000);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    std::printf("answer: %s\n", answer.c_str());
    return 0;
}
