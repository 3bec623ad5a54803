// digest: the keyed digest of files, in md5sum's format; digest --check: a list of digests
// checked as md5sum --check checks one.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "output.h"
#include "quote.h"
#include "secrets.h"
#include "system.h"

namespace vostrel::tool {

// Turns file names into digest lines, or reads such lines back and compares them with fresh
// digests. RunDigest reads the key once, then loops over the names itself or, with --check, hands
// them to Check, which runs CheckList on each and gathers the counts in one CheckTotals. Both
// paths go through DigestFile, which answers an unreadable file with nullopt and the reason in
// errno, so a caller must copy the reason before making another call. A bad file or list does not
// stop the ones after it; it shows in the exit status.
const CommandSyntax kDigestSyntax = {
    "digest",
    "[key] [--check] [--] [FILE...]",
    "Print the keyed digest of each FILE (or of standard input) as md5sum does; without a key it "
    "equals md5sum's. With --check, read lists of digests from the FILEs and check each as "
    "md5sum --check does.",
    [] {
        std::vector<OptionSyntax> options = KeyOptions();
        options.push_back({"--check", "",
                           "Read DIGEST  NAME lines (as digest writes them) or MD5 (NAME) = "
                           "DIGEST lines (as md5sum --tag writes them) from each FILE and "
                           "check the files they name: NAME: OK or NAME: FAILED, exit 1 on any "
                           "failure"});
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

// Reads a list of digests: each line's name is digested and compared. Returns whether every
// line was well formed, read and matched; counts go to the totals.
struct CheckTotals {
    // Summed over all the lists. An entry that is unreadable or mismatched is counted in
    // well_formed too.
    std::size_t well_formed = 0, bad_lines = 0, unreadable = 0, mismatched = 0;
};

// False means that the list itself failed: it did not open, broke off in a read error, or had no
// well-formed line. Entries that are malformed, unreadable or mismatched are only counted here.
bool CheckList(const std::string& list, const std::optional<vostrel::Key>& key, bool json,
               CheckTotals& totals) {
    std::FILE* f = stdin;
    if (list == "-") {
        SetStdinBinary();
    } else if ((f = OpenFile(list)) == nullptr) {
        const std::string reason = std::strerror(errno);
        Warn(QuoteName(list) + ": " + reason);
        return false;
    }
    // The totals run across lists, so only the difference tells whether this list added a line: 5
    // before and 5 after means none.
    const std::size_t well_formed_before = totals.well_formed;
    std::string line;
    // An int, so that the byte 0xFF (255) stays distinct from EOF, which is negative.
    int c;
    bool more = true;
    while (more) {
        line.clear();
        while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
        more = c != EOF;
        // "a\nb" still yields b, though no newline ends it; after "a\n" the empty rest is no line
        // and must not count as malformed.
        if (!more && line.empty()) break;
        const std::optional<ChecksumLine> entry = ReadChecksumLine(line);
        if (!entry) {
            ++totals.bad_lines;
            continue;
        }
        // Counted before the file is opened, so a list whose files are all missing is not reported
        // as having no proper lines.
        ++totals.well_formed;
        const std::optional<vostrel::DigestText> digest = DigestFile(entry->name, key);
        const char* status = "OK";
        if (!digest) {
            // Copied before Warn runs, which could change errno or reuse strerror's buffer.
            const std::string reason = std::strerror(errno);
            Warn(QuoteName(entry->name) + ": " + reason);
            status = "FAILED open or read";
            ++totals.unreadable;
        } else if (digest->view() != entry->digest) {
            status = "FAILED";
            ++totals.mismatched;
        }
        Record record(json);
        FileFields(record, entry->name).string("status", status);
        record.line(CheckedName(entry->name) + ": " + status).end();
    }
    // fgetc returns EOF for a read error too. The lines before it are already checked and counted,
    // but the list still fails.
    const bool read_error = std::ferror(f) != 0;
    const int error = errno;
    if (f != stdin) static_cast<void>(std::fclose(f));
    if (read_error) {
        Warn(QuoteName(list) + ": " + std::strerror(error));
        return false;
    }
    if (totals.well_formed == well_formed_before) {
        Warn(QuoteName(list) + ": no properly formatted checksum lines found");
        return false;
    }
    return true;
}

Exit Check(const std::vector<std::string>& lists, const std::optional<vostrel::Key>& key,
           bool json) {
    CheckTotals totals;
    bool ok = true;
    // CheckList stands left of && so that it runs even after an earlier list failed.
    for (const std::string& list : lists) ok = CheckList(list, key, json, totals) && ok;
    // md5sum's warnings, in its words.
    if (totals.bad_lines != 0) {
        Warn("WARNING: " + Plural(totals.bad_lines, "line is", "lines are") +
             " improperly formatted");
    }
    if (totals.unreadable != 0) {
        Warn("WARNING: " + Plural(totals.unreadable, "listed file", "listed files") +
             " could not be read");
    }
    if (totals.mismatched != 0) {
        Warn("WARNING: " + Plural(totals.mismatched, "computed checksum", "computed checksums") +
             " did NOT match");
    }
    // Malformed lines alone leave the exit status at success, provided their list also had a
    // well-formed one.
    return ok && totals.unreadable == 0 && totals.mismatched == 0 ? Exit::kSuccess
                                                                  : Exit::kMismatch;
}

}  // namespace

Exit RunDigest(const Parsed& parsed, bool json) {
    std::vector<std::string> files = parsed.arguments();
    if (files.empty()) files.emplace_back("-");
    // Tested before ReadKey, which would otherwise consume input meant to be digested.
    if (KeyReadsStdin(parsed) && std::find(files.begin(), files.end(), "-") != files.end())
        throw Failure("the key and the data cannot both come from standard input");
    KeyInUse key;
    ReadKey(parsed, key);
    if (parsed.has("--check")) return Check(files, key.key, json);
    // As md5sum: a file that cannot be read is reported and the others are still digested.
    Exit status = Exit::kSuccess;
    for (const std::string& name : files) {
        const std::optional<vostrel::DigestText> digest = DigestFile(name, key.key);
        if (!digest) {
            const std::string reason = std::strerror(errno);
            Warn(QuoteName(name) + ": " + reason);
            // Stays set when later files succeed.
            status = Exit::kFileFailed;
            // The warning carries no JSON, so a script gets a record for the failed name as well.
            if (json) {
                Record record(json);
                FileFields(record, name).string("error", reason).end();
            }
            continue;
        }
        Record record(json);
        FileFields(record, name).string("digest", digest->view());
        record.line(Md5sumLine(digest->view(), name)).end();
    }
    return status;
}

}  // namespace vostrel::tool
