// The tool's commands: each declares its command line and runs from what was read of it.
#pragma once

#include "args.h"
#include "status.h"

namespace vostrel::tool {

struct Command {
    const CommandSyntax* syntax;
    Exit (*run)(const Parsed& parsed, bool json);
};

// login, change, verify (command_password.cpp)
extern const CommandSyntax kLoginSyntax, kChangeSyntax, kVerifySyntax;
Exit RunLogin(const Parsed& parsed, bool json);
Exit RunChange(const Parsed& parsed, bool json);
Exit RunVerify(const Parsed& parsed, bool json);

// digest, and digest --check (command_digest.cpp)
extern const CommandSyntax kDigestSyntax;
Exit RunDigest(const Parsed& parsed, bool json);

// time, time goto (command_time.cpp)
extern const CommandSyntax kTimeSyntax;
Exit RunTime(const Parsed& parsed, bool json);

// swap (command_swap.cpp)
extern const CommandSyntax kSwapSyntax;
Exit RunSwap(const Parsed& parsed, bool json);

}  // namespace vostrel::tool
