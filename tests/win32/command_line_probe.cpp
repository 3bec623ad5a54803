// What another process sees of vostrel.exe's key while the tool waits for its password: the
// command line of its process parameters, read as any process list reads it
// (NtQueryInformationProcess, then ReadProcessMemory), and every copy of the key's text in its
// memory, ASCII or UTF-16.
//
//   command_line_probe.exe TOOL
//
// Starts TOOL login --name alice --challenge 0x1234ABCD --key C0FFEE15BEEF --password-stdin
// with a pipe for standard input, waits (up to 30 s) until the command line no longer shows the
// key, then prints five lines for tests/cli_test.py: "command line: " and the text (UTF-8),
// "copies: " and the number of copies of the key's text in the tool's memory that lie in a copy
// of the whole command line (after "--key" and a space or a zero, as Wine's own buffers keep
// it), "copies alone: " and the number of the others (what a string of the tool's own, freed or
// not, would leave), and "answer: " and what the tool printed once given the password. Then it
// starts TOOL with --key-env VOSTREL_TEST_KEY and the key in that variable, and prints
// "environment: " and the variable's entry in the process's own environment block (what other
// processes read) once the key has gone from it (or 30 s have passed), and
// "environment answer: ". Exit status 0 unless something failed to run.
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <winternl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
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

// The text in UTF-16, little-endian.
std::string Utf16(const std::string& ascii) {
    std::string wide;
    for (const char c : ascii) wide += {c, '\0'};
    return wide;
}

struct Copies {
    std::size_t in_command_line = 0;  // after "--key" and a space or a zero
    std::size_t alone = 0;
};

// The process parameters as far as the environment block, which follows the command line.
struct ParametersWithEnvironment {
    RTL_USER_PROCESS_PARAMETERS known;
    const wchar_t* environment;
};

// The process's environment block, as another process reads it, with as many characters after
// its end as the key has (where its entries were before one of them grew shorter), or nothing.
bool EnvironmentOf(HANDLE process, std::wstring& out) {
    PROCESS_BASIC_INFORMATION basic{};
    ULONG n = 0;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, &n) != 0)
        return false;
    PEB peb{};
    ParametersWithEnvironment parameters{};
    MEMORY_BASIC_INFORMATION region{};
    if (!Read(process, basic.PebBaseAddress, peb) ||
        !Read(process, peb.ProcessParameters, parameters) ||
        VirtualQueryEx(process, parameters.environment, &region, sizeof region) != sizeof region) {
        return false;
    }
    const std::size_t size =
        static_cast<std::size_t>(static_cast<const char*>(region.BaseAddress) + region.RegionSize -
                                 reinterpret_cast<const char*>(parameters.environment));
    out.assign(size / sizeof(wchar_t), L'\0');
    SIZE_T got = 0;
    if (ReadProcessMemory(process, parameters.environment, out.data(), out.size() * sizeof(wchar_t),
                          &got) == 0) {
        return false;
    }
    const std::size_t end = out.find(std::wstring(2, L'\0'));
    if (end == std::wstring::npos) return false;
    out.resize(std::min(out.size(), end + 2 + sizeof kKey - 1));
    return true;
}

// Copies of the key's text, ASCII or UTF-16, in every committed page the process can read.
Copies CopiesOfKey(HANDLE process) {
    const std::string ascii = kKey;
    const std::string wide = Utf16(ascii);
    Copies copies;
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
        for (const bool utf16 : {false, true}) {
            const std::string& text = utf16 ? wide : ascii;
            for (std::size_t i = bytes.find(text); i != std::string::npos;
                 i = bytes.find(text, i + 1)) {
                bool in_command_line = false;
                for (const char separator : {' ', '\0'}) {
                    const std::string before = std::string("--key") + separator;
                    const std::string lead = utf16 ? Utf16(before) : before;
                    in_command_line =
                        in_command_line || (i >= lead.size() &&
                                            bytes.compare(i - lead.size(), lead.size(), lead) == 0);
                }
                ++(in_command_line ? copies.in_command_line : copies.alone);
            }
        }
    }
    return copies;
}

// The tool, started with pipes for its standard input and output.
struct Child {
    PROCESS_INFORMATION info{};
    HANDLE stdin_write = nullptr, stdout_read = nullptr;
};

bool Start(std::wstring command, const wchar_t* environment, Child& child) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE stdin_read = nullptr, stdout_write = nullptr;
    if (!CreatePipe(&stdin_read, &child.stdin_write, &inherit, 0) ||
        !CreatePipe(&child.stdout_read, &stdout_write, &inherit, 0)) {
        return false;
    }
    SetHandleInformation(child.stdin_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(child.stdout_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdin_read;
    startup.hStdOutput = stdout_write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const bool started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       const_cast<wchar_t*>(environment), nullptr, &startup, &child.info) != 0;
    if (!started) std::fprintf(stderr, "cannot start the tool: error %lu\n", GetLastError());
    CloseHandle(stdin_read);
    CloseHandle(stdout_write);
    return started;
}

// Gives the tool the password; what it printed.
std::string Finish(Child& child) {
    DWORD written = 0;
    WriteFile(child.stdin_write, "secret\n", 7, &written, nullptr);
    CloseHandle(child.stdin_write);
    std::string answer;
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(child.stdout_read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        answer.append(buffer, got);
    WaitForSingleObject(child.info.hProcess, 30000);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return answer;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        std::fprintf(stderr, "usage: command_line_probe.exe TOOL\n");
        return 2;
    }
    const std::wstring key(kKey, kKey + 12);
    const std::wstring login =
        L"\"" + std::wstring(argv[1]) + L"\" login --name alice --challenge 0x1234ABCD ";
    Child child;
    if (!Start(login + L"--key " + key + L" --password-stdin", nullptr, child)) return 2;
    // The tool takes the key as it parses its command line, before it reads the password.
    std::wstring shown;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (CommandLineOf(child.info.hProcess, shown) && shown.find(key) != std::wstring::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A moment more: the key is taken, the password not yet given, so the tool is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CommandLineOf(child.info.hProcess, shown);
    std::printf("command line: %s\n", Utf8(shown).c_str());
    const Copies copies = CopiesOfKey(child.info.hProcess);
    std::printf("copies: %zu\n", copies.in_command_line);
    std::printf("copies alone: %zu\n", copies.alone);
    std::printf("answer: %s\n", Finish(child).c_str());

    // --key-env: this environment and the key's variable, which the tool reads and wipes.
    std::wstring environment;
    const wchar_t* const own = GetEnvironmentStringsW();
    for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1)
        environment.append(entry).push_back(L'\0');
    environment.append(L"VOSTREL_TEST_KEY=" + key).append(2, L'\0');
    Child reader;
    if (!Start(login + L"--key-env VOSTREL_TEST_KEY --password-stdin", environment.c_str(),
               reader)) {
        return 2;
    }
    // Its block shows the variable from the start (once the process is set up); the key goes
    // once the tool has read it.
    const std::wstring entry = L"VOSTREL_TEST_KEY=";
    std::wstring block;
    bool read = false;
    const auto env_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!((read = EnvironmentOf(reader.info.hProcess, block)) &&
             block.find(entry) != std::wstring::npos && block.find(key) == std::wstring::npos) &&
           std::chrono::steady_clock::now() < env_deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::size_t at = block.find(entry);
    std::printf("environment: %s\n",
                !read || at == std::wstring::npos
                    ? "unread"
                    : Utf8(block.substr(at, block.find(L'\0', at) - at)).c_str());
    std::printf("environment answer: %s\n", Finish(reader).c_str());
    return 0;
}
