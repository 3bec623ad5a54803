// digest: the keyed digest of files, in md5sum's format; digest --check: a list of digests
// checked as md5sum --check checks one.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "output.h"
#include "quote.h"
#include "secrets.h"
#include "system.h"

namespace vostrel::tool {

const CommandSyntax kDigestSyntax = {
    "digest",
    "[key] [-c] [md5sum's options] [--] [FILE...]",
    "Print the keyed digest of each FILE (or of standard input) as md5sum does; without a key it "
    "equals md5sum's. With --check, read lists of digests from the FILEs and check each as "
    "md5sum --check does. md5sum's options have md5sum's meaning.",
    [] {
        std::vector<OptionSyntax> options = KeyOptions();
        const std::vector<OptionSyntax> md5sum = {
            {"--check", "",
             "Read DIGEST  NAME lines (as digest writes them) or MD5 (NAME) = DIGEST lines (as "
             "md5sum --tag writes them) from each FILE and check the files they name: NAME: OK "
             "or NAME: FAILED, exit 1 on any failure",
             nullptr, "-c"},
            {"--binary", "", "Write DIGEST *NAME lines", nullptr, "-b"},
            {"--text", "", "Write DIGEST  NAME lines (the default)", nullptr, "-t"},
            {"--tag", "", "Write MD5 (NAME) = DIGEST lines, as BSD does"},
            {"--zero", "", "End each line with a zero byte, not a newline, and escape no name",
             nullptr, "-z"},
            {"--ignore-missing", "", "With --check: say nothing of a listed file that is missing"},
            {"--quiet", "", "With --check: print no OK lines"},
            {"--status", "", "With --check: print nothing; the exit status says it"},
            {"--strict", "", "With --check: exit 1 on an improperly formatted line"},
            {"--warn", "", "With --check: warn of each improperly formatted line", nullptr, "-w"},
        };
        options.insert(options.end(), md5sum.begin(), md5sum.end());
        return options;
    }(),
    {{"FILE",
      "Files to digest (or lists to check); - or none for standard input; after --, a "
      "name that starts with - is a file"}},
    SIZE_MAX,
    false,
};

namespace {

// The digest of a file or standard input; nullopt with errno set when it cannot be read.
std::optional<vostrel::DigestText> DigestFile(const std::string& name,
                                              const std::optional<vostrel::Key>& key) {
    std::FILE* f = stdin;
    if (name == "-") {
        // The digest is over raw bytes: a stdin in text mode, as Windows has it, would turn CR LF
        // into LF first.
        SetStdinBinary();
    } else if ((f = OpenFile(name)) == nullptr) {
        return std::nullopt;
    }
    vostrel::Digester digester(key);
    // Reading in 64 KiB pieces keeps memory use the same for a file of whatever size.
    std::vector<char> buffer(1 << 16);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) != 0)
        digester.update({buffer.data(), n});
    // fread returns 0 at the end and on an error alike; without this test a file cut short by an
    // error would get a digest.
    const bool failed = std::ferror(f) != 0;
    // Saved before fclose, which may overwrite errno. stdin is left open, since the list being
    // checked may itself be coming from it.
    const int error = errno;
    if (f != stdin) static_cast<void>(std::fclose(f));
    if (failed) {
        errno = error;
        return std::nullopt;
    }
    return digester.finish();
}

// A file's JSON fields of its name: "file", and "file_hex" for a name that is not UTF-8.
Record& FileFields(Record& record, const std::string& name) {
    record.string("file", name);
    // A JSON string holds Unicode text, so the exact bytes of such a name travel beside it as hex.
    if (!IsUtf8(name)) record.string("file_hex", HexBytes(name));
    return record;
}

// The noun carries its verb where one is needed: 1 gives "1 line is", 3 gives "3 lines are".
std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What --check prints, as md5sum's options set it: of --quiet, --status and --warn the last one
// given wins.
struct CheckStyle {
    bool quiet = false, status_only = false, warn = false, strict = false, ignore_missing = false;
};

// Checks a list of digests: each line's name is digested and compared, and what failed is told
// at the end of the list. Returns whether every line was well formed (or --strict was not
// given), read and matched.
bool CheckList(const std::string& list, const std::optional<vostrel::Key>& key, bool json,
               const CheckStyle& style, ChecksumForm& form) {
    std::FILE* f = stdin;
    const bool is_stdin = list == "-";
    if (is_stdin) {
        SetStdinBinary();
    } else if ((f = OpenFile(list)) == nullptr) {
        const std::string reason = std::strerror(errno);
        Warn(QuoteName(list) + ": " + reason);
        return false;
    }
    const std::string where = is_stdin ? "standard input" : QuoteName(list);
    std::size_t bad_lines = 0, unreadable = 0, mismatched = 0, line_number = 0;
    bool well_formed = false, matched = false;
    std::string line;
    int c;
    bool more = true;
    while (more) {
        line.clear();
        while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
        more = c != EOF;
        if (!more && line.empty()) break;
        ++line_number;
        // A comment, an empty line, or one of a carriage return alone: no checksum line.
        if (line.empty() || line == "\r" || line.front() == '#') continue;
        const std::optional<ChecksumLine> entry = ReadChecksumLine(line, form);
        // A list read from standard input cannot name it.
        if (!entry || (is_stdin && entry->name == "-")) {
            ++bad_lines;
            if (style.warn) {
                Warn(where + ": " + std::to_string(line_number) +
                     ": improperly formatted MD5 checksum line");
            }
            continue;
        }
        well_formed = true;
        errno = 0;
        const std::optional<vostrel::DigestText> digest = DigestFile(entry->name, key);
        const char* status = "OK";
        if (!digest && style.ignore_missing && errno == ENOENT) continue;
        if (!digest) {
            const std::string reason = std::strerror(errno);
            Warn(QuoteName(entry->name) + ": " + reason);
            status = "FAILED open or read";
            ++unreadable;
        } else if (digest->view() != entry->digest) {
            status = "FAILED";
            ++mismatched;
        } else {
            matched = true;
            if (style.quiet) continue;
        }
        if (style.status_only) continue;
        Record record(json);
        FileFields(record, entry->name).string("status", status);
        record.line(CheckedName(entry->name) + ": " + status).end();
    }
    const bool read_error = std::ferror(f) != 0;
    const int error = errno;
    if (f != stdin) static_cast<void>(std::fclose(f));
    if (read_error) {
        Warn(where + ": " + std::strerror(error));
        return false;
    }
    if (!well_formed) {
        Warn(where + ": no properly formatted checksum lines found");
        return false;
    }
    // md5sum's warnings, in its words.
    if (!style.status_only) {
        if (bad_lines != 0)
            Warn("WARNING: " + Plural(bad_lines, "line is", "lines are") + " improperly formatted");
        if (unreadable != 0) {
            Warn("WARNING: " + Plural(unreadable, "listed file", "listed files") +
                 " could not be read");
        }
        if (mismatched != 0) {
            Warn("WARNING: " + Plural(mismatched, "computed checksum", "computed checksums") +
                 " did NOT match");
        }
        if (style.ignore_missing && !matched) Warn(where + ": no file was verified");
    }
    return unreadable == 0 && mismatched == 0 && (!style.strict || bad_lines == 0) &&
           (!style.ignore_missing || matched);
}

constexpr std::string_view kSee = " (see vostrel digest --help)";

// The option of several where the last one given wins; empty when none is given.
std::string_view LastOf(const Parsed& parsed, std::initializer_list<std::string_view> options) {
    std::string_view last;
    for (const std::string_view o : options) {
        if (parsed.place(o) > (last.empty() ? 0 : parsed.place(last))) last = o;
    }
    return last;
}

// The style of --check, as md5sum's options set it; md5sum's refusals.
CheckStyle CheckOptions(const Parsed& parsed) {
    if (parsed.has("--zero")) {
        throw Failure("the --zero option is not supported when verifying checksums" +
                      std::string(kSee));
    }
    if (parsed.has("--tag")) {
        throw Failure("the --tag option is meaningless when verifying checksums" +
                      std::string(kSee));
    }
    if (parsed.has("--binary") || parsed.has("--text")) {
        throw Failure("the --binary and --text options are meaningless when verifying checksums" +
                      std::string(kSee));
    }
    CheckStyle style;
    const std::string_view output = LastOf(parsed, {"--quiet", "--status", "--warn"});
    style.quiet = output == "--quiet";
    style.status_only = output == "--status";
    style.warn = output == "--warn";
    style.strict = parsed.has("--strict");
    style.ignore_missing = parsed.has("--ignore-missing");
    return style;
}

// The style of digest's lines, as md5sum's options set it; md5sum's refusals.
Md5sumStyle DigestStyle(const Parsed& parsed, bool json) {
    // Of --status, --warn and --quiet only the last one given counts, as for --check.
    const std::string_view output = LastOf(parsed, {"--quiet", "--status", "--warn"});
    for (const std::string_view o :
         {"--ignore-missing", "--status", "--warn", "--quiet", "--strict"}) {
        if (parsed.has(o) && (o == "--ignore-missing" || o == "--strict" || o == output)) {
            throw Failure("the " + std::string(o) +
                          " option is meaningful only when verifying checksums" +
                          std::string(kSee));
        }
    }
    Md5sumStyle style;
    // --tag writes as -b does; -t after it asks what --tag cannot write.
    const std::string_view mode = LastOf(parsed, {"--binary", "--text", "--tag"});
    style.tag = parsed.has("--tag");
    if (style.tag && mode == "--text")
        throw Failure("--tag does not support --text mode" + std::string(kSee));
    style.binary = mode == "--binary" || mode == "--tag";
    style.zero = parsed.has("--zero");
    if (json && (style.tag || style.zero || parsed.has("--binary") || parsed.has("--text"))) {
        throw Failure(
            "--json writes records, not md5sum's lines: give it without --tag, -b, -t "
            "or -z" +
            std::string(kSee));
    }
    return style;
}

}  // namespace

Exit RunDigest(const Parsed& parsed, bool json) {
    std::vector<std::string> files = parsed.arguments();
    if (files.empty()) files.emplace_back("-");
    const bool check = parsed.has("--check");
    // The options are checked before the key is read.
    const CheckStyle check_style = check ? CheckOptions(parsed) : CheckStyle{};
    const Md5sumStyle style = check ? Md5sumStyle{} : DigestStyle(parsed, json);
    if (KeyReadsStdin(parsed) && std::find(files.begin(), files.end(), "-") != files.end())
        throw Failure("the key and the data cannot both come from standard input");
    KeyInUse key;
    ReadKey(parsed, key);
    if (check) {
        bool ok = true;
        ChecksumForm form = ChecksumForm::kUnknown;  // as md5sum, one for every list
        for (const std::string& list : files)
            ok = CheckList(list, key.key, json, check_style, form) && ok;
        return ok ? Exit::kSuccess : Exit::kMismatch;
    }
    // As md5sum: a file that cannot be read is reported and the others are still digested.
    Exit status = Exit::kSuccess;
    for (const std::string& name : files) {
        const std::optional<vostrel::DigestText> digest = DigestFile(name, key.key);
        if (!digest) {
            const std::string reason = std::strerror(errno);
            Warn(QuoteName(name) + ": " + reason);
            status = Exit::kFileFailed;
            if (json) {
                Record record(json);
                FileFields(record, name).string("error", reason).end();
            }
            continue;
        }
        Record record(json);
        FileFields(record, name).string("digest", digest->view());
        record.line(Md5sumLine(digest->view(), name, style), style.zero ? '\0' : '\n').end();
    }
    return status;
}

}  // namespace vostrel::tool
