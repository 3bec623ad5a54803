// Names and arguments in messages, quoted as coreutils quotes them (its quotearg's shell-escape
// style): the text stays one line on a terminal, and a shell reads it back as the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace vostrel::tool {

// A file name as md5sum shows it in a message: as it is when nothing in it needs quoting, else
// between single quotes, with $'\n'-style escapes for control characters and bytes that are not
// UTF-8 ("nl\nname" is 'nl'$'\n''name'; "a:b" is 'a:b').
std::string QuoteName(std::string_view name);

// An argument in a message: always between quotes, with the same escapes ("abc" is 'abc').
std::string QuoteArgument(std::string_view argument);

}  // namespace vostrel::tool
