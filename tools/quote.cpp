#include "quote.h"

#include <cstdint>

#include "common/quote.h"
#include "system.h"

namespace vostrel::tool {
namespace {

// What a UTF-8 decoder (mbrtoc32 in a UTF-8 locale) makes of the bytes at the start of s.
struct Sequence {
    // The two failures differ in how far the caller moves on: one byte for an invalid sequence,
    // all the bytes left for an incomplete one.
    enum Kind { kCharacter, kInvalid, kIncomplete } kind;
    std::size_t length;  // of a character
    std::uint32_t code_point;
};

Sequence Decode(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {Sequence::kCharacter, 1, lead};
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    std::uint32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        // The masks here and below strip the length marker from the lead byte and keep its share
        // of the code point.
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        value = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        value = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {Sequence::kInvalid, 0, 0};
    }
    for (std::size_t i = 1; i < n; ++i) {
        // Reached only if the bytes so far were valid: E2 82 at the end of the text is incomplete,
        // while E2 followed by A is invalid.
        if (i == s.size()) return {Sequence::kIncomplete, 0, 0};
        const unsigned char b = byte(i);
        if (i == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return {Sequence::kInvalid, 0, 0};
        // Each further byte adds six bits: E2 82 AC goes from 2 to 82 to 20AC in hexadecimal.
        value = value << 6 | (b & 0x3Fu);
    }
    return {Sequence::kCharacter, n, value};
}

enum class Style {
    kShellEscape,        // quotes only when needed
    kShellEscapeAlways,  // always between single quotes
    kC,                  // between double quotes
};

// coreutils' quotearg_buffer_restyled for these three styles, step for step, in a UTF-8 locale:
// the same text for the same bytes (its quirks included), as the tests compare with md5sum.
std::string Quote(std::string_view arg, Style style, bool quote_colon) {
    if (style == Style::kC) {  // only reached without " or \ in arg
        std::string quoted(1, '"');
        quoted.append(arg);
        quoted += '"';
        return quoted;
    }
    std::string out;
    // True while the text is being written bare. Every throw of ForceOuter depends on it, so once
    // quotes are in place none can happen.
    bool elide_outer_quotes = style == Style::kShellEscape;
    // True while the output is inside a $'...' piece instead of plain single quotes.
    bool pending_shell_escape_end = false;
    bool encountered_single_quote = false;
    // Stays true while each character could stand unchanged between double quotes as well.
    bool all_c_and_shell_quote_compat = true;
    bool scan_only = false;  // quotearg's buffersize 0: a pass that only looks
    bool rewriting = false;  // the second pass, after one that only looked
    // Abandons the bare attempt from any depth, the lambdas included; what was written so far is
    // thrown away and the text is quoted from its start.
    struct ForceOuter {};
    const auto store = [&](char c) {
        if (!scan_only) out += c;
    };
    try {
    process_input:
        out.clear();
        if (!elide_outer_quotes) store('\'');
        for (std::size_t i = 0; i < arg.size(); ++i) {
            bool escaping = false;
            bool c_and_shell_quote_compat = false;
            unsigned char c = static_cast<unsigned char>(arg[i]);
            unsigned char esc = 0;
            // Closes the single quotes and opens a $'...' piece unless one is open already, so
            // neighbouring escapes share it: a newline and a tab give ''$'\n\t'.
            const auto start_escape = [&] {
                if (elide_outer_quotes) throw ForceOuter{};
                escaping = true;
                if (!pending_shell_escape_end) {
                    store('\'');
                    store('$');
                    store('\'');
                    pending_shell_escape_end = true;
                }
                store('\\');
            };
            // Closes the $'...' piece and reopens plain quotes before the next ordinary character.
            // For a, newline, b the two lambdas together give 'a'$'\n''b'.
            const auto end_escape = [&] {
                if (pending_shell_escape_end && !escaping) {
                    store('\'');
                    store('\'');
                    pending_shell_escape_end = false;
                }
            };
            bool escape_it = false;  // goto store_escape
            switch (c) {
                case '\0':
                    // A single octal digit is enough: a digit that follows in the text is an
                    // ordinary character, so the piece is closed before it and the shell cannot
                    // take it into the escape.
                    start_escape();
                    c = '0';
                    break;
                case '?':
                    if (elide_outer_quotes) throw ForceOuter{};
                    break;
                case '\a':
                    esc = 'a';
                    break;
                case '\b':
                    esc = 'b';
                    break;
                case '\f':
                    esc = 'f';
                    break;
                case '\n':
                    esc = 'n';
                    break;
                case '\r':
                    esc = 'r';
                    break;
                case '\t':
                    esc = 't';
                    break;
                case '\v':
                    esc = 'v';
                    break;
                case '\\':
                    if (elide_outer_quotes) throw ForceOuter{};
                    break;
                case '{':
                case '}':
                    // A brace needs quotes only when it is the whole text.
                    if (arg.size() != 1) break;
                    [[fallthrough]];
                case '#':
                case '~':
                    // These matter to a shell only at the start of a word: "#a" gets quotes and
                    // "a#b" stays bare.
                    if (i != 0) break;
                    [[fallthrough]];
                case ' ':
                    // Only the cases down to here get the mark. The characters listed below do
                    // not, so one of them next to a single quote rules out double quotes: "it's
                    // $5" becomes 'it'\''s $5'.
                    c_and_shell_quote_compat = true;
                    [[fallthrough]];
                case '!':
                case '"':
                case '$':
                case '&':
                case '(':
                case ')':
                case '*':
                case ';':
                case '<':
                case '=':
                case '>':
                case '[':
                case '^':
                case '`':
                case '|':
                    if (elide_outer_quotes) throw ForceOuter{};
                    break;
                case '\'':
                    encountered_single_quote = true;
                    c_and_shell_quote_compat = true;
                    if (elide_outer_quotes) throw ForceOuter{};
                    // The rest of this pass only finds out whether double quotes will do. On the
                    // second pass the output is wanted, so storing stays on.
                    if (!rewriting) scan_only = true;
                    // These three and the quote stored after the switch make '\'': close, an
                    // escaped quote, open again. The first one closes a $'...' piece just as well,
                    // so the flag is simply cleared.
                    store('\'');
                    store('\\');
                    store('\'');
                    pending_shell_escape_end = false;
                    break;
                default:
                    // quotearg lists the characters that never need quoting (letters, digits,
                    // %+,-./:]_); as printable characters they take the same way below.
                    {
                        std::size_t m = 1;  // bytes of the character; one that is not UTF-8
                        bool printable = true;
                        if (c < 0x80) {
                            printable = c >= 0x20 && c < 0x7F;
                        } else {
                            const Sequence s = Decode(arg.substr(i));
                            if (s.kind == Sequence::kInvalid) {
                                printable = false;
                            } else if (s.kind == Sequence::kIncomplete) {
                                printable = false;
                                // Takes in all the bytes left, so each of them is escaped.
                                m = arg.size() - i;
                            } else {
                                m = s.length;
                                printable = IsPrintable(s.code_point);
                            }
                        }
                        c_and_shell_quote_compat = printable;
                        if (m > 1 || !printable) {
                            // Writes all the bytes of one character, either as they are or each as
                            // its own escape.
                            const std::size_t ilim = i + m;
                            for (;;) {
                                if (!printable) {
                                    start_escape();
                                    // Three octal digits from the top two bits and two groups of
                                    // three: the byte FF gives \377. The last digit is left in c
                                    // for the store that follows.
                                    store(static_cast<char>('0' + (c >> 6)));
                                    store(static_cast<char>('0' + ((c >> 3) & 7)));
                                    c = static_cast<unsigned char>('0' + (c & 7));
                                }
                                if (ilim <= i + 1) break;
                                end_escape();
                                store(static_cast<char>(c));
                                c = static_cast<unsigned char>(arg[++i]);
                            }
                            end_escape();
                            store(static_cast<char>(c));
                            if (!c_and_shell_quote_compat) all_c_and_shell_quote_compat = false;
                            // The character is already written, so the shared steps after the
                            // switch are skipped; i stands on its last byte, and the loop moves on
                            // from there.
                            continue;
                        }
                    }
                    break;
            }
            if (esc != 0) {
                if (elide_outer_quotes) throw ForceOuter{};
                // The letter replaces the control character, and start_escape puts the backslash
                // before it.
                c = esc;
                escape_it = true;
            }
            // The colon of quotef's names: quoted, never escaped.
            if (!escape_it && c == ':' && quote_colon && elide_outer_quotes) escape_it = true;
            if (escape_it) {
                if (elide_outer_quotes) throw ForceOuter{};
                start_escape();
            }
            end_escape();
            store(static_cast<char>(c));
            if (!c_and_shell_quote_compat) all_c_and_shell_quote_compat = false;
        }
        // Nothing written: an empty name, which needs its quotes.
        if (arg.empty() && elide_outer_quotes) throw ForceOuter{};
        if (!elide_outer_quotes && encountered_single_quote) {
            // Plain double quotes are enough here, as no character that is special between them
            // has passed: "it's" keeps its single quote as it is.
            if (all_c_and_shell_quote_compat) return Quote(arg, Style::kC, false);
            if (scan_only) {
                // Written again, now for real; quotearg keeps its escape state across.
                scan_only = false;
                // Keeps the next single quote from turning scan_only on again, which would repeat
                // the passes without end.
                rewriting = true;
                goto process_input;
            }
        }
        // The same character ends plain single quotes and a $'...' piece, so an open escape needs
        // no step of its own.
        if (!elide_outer_quotes) store('\'');
        return out;
    } catch (ForceOuter) {
        // The colon rule is dropped because it only decides whether quotes are needed, and now
        // they are there in any case.
        return Quote(arg, Style::kShellEscapeAlways, false);
    }
}

}  // namespace

std::string QuoteName(std::string_view name) {
    return Quote(name, Style::kShellEscape, true);
}

std::string QuoteArgument(std::string_view argument) {
    char quoted[common::kMostQuotedBytes + 1];
    common::MessageWriter w{quoted, sizeof quoted};
    common::AppendQuoted(w, argument.data(), argument.size());
    const std::size_t size = w.finish();
    return {quoted, size};
}

}  // namespace vostrel::tool
