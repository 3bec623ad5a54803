// Names and arguments in messages. digest's file names are quoted as md5sum quotes them
// (coreutils' quotearg, shell-escape style), since its lines and warnings are md5sum's byte for
// byte; every other input a message shows is quoted by the library's one rule, as its refusals
// quote one.
#pragma once

#include <string>
#include <string_view>

namespace vostrel::tool {

// A file name as md5sum shows it in a message: as it is when nothing in it needs quoting, else
// between single quotes, with $'\n'-style escapes for control characters and bytes that are not
// UTF-8 ("nl\nname" is 'nl'$'\n''name'; "a:b" is 'a:b').
std::string QuoteName(std::string_view name);

// An input in a message, by the library's rule (common/quote.h): between double quotes, with
// escapes for controls, bidirectional controls and bytes that are not UTF-8, and cut after 64
// characters ("abc" is "abc").
std::string QuoteArgument(std::string_view argument);

}  // namespace vostrel::tool
