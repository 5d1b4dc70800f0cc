// The players' list of messages (docs/messages.txt) against the sources it
// describes, and the two documents made from it, README.htm and the manual
// pages' DIAGNOSTICS: a code or message added without its entry fails here,
// and so does an entry that no program shows any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SourceDir() {
    const char* dir = std::getenv("ZRV_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(".");
}

// The build's folder: the page and the manual pages are made there.
fs::path BuildDir() {
    const char* bin = std::getenv("ZRV_BIN_DIR");
    return bin != nullptr ? fs::path(bin).parent_path() : fs::path("build/native");
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Page() { return ReadText(BuildDir() / "README.htm"); }

// The sources below `folder` whose names end in one of `extensions`.
std::vector<fs::path> Sources(const char* folder, std::set<std::string> extensions) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(SourceDir() / folder))
        if (entry.is_regular_file() && extensions.count(entry.path().extension().string()))
            found.push_back(entry.path());
    return found;
}

// Every negative status constant of the converter's headers, as the steps
// name them: `constexpr int32_t kName = -NNN;`, wrapped or not.
std::map<int, std::string> StepCodes() {
    static const std::regex constant(R"(constexpr\s+int32_t\s+(k\w+)\s*=\s*(-\d+)\s*;)");
    std::map<int, std::string> codes;
    for (const fs::path& header : Sources("converter", {".h"})) {
        const std::string text = ReadText(header);
        for (std::sregex_iterator it(text.begin(), text.end(), constant), end; it != end; ++it)
            codes[std::stoi((*it)[2])] = (*it)[1].str() + " in " + header.filename().string();
    }
    return codes;
}

std::string Unescape(const std::string& literal) {
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 1 < literal.size()) {
            ++i;
            text += literal[i] == 'n' ? '\n' : literal[i];
        } else {
            text += literal[i];
        }
    }
    return text;
}

// The text of adjacent string literals ("a" "b"), as the compiler joins them.
std::string Joined(const std::string& literals) {
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::string text;
    for (std::sregex_iterator it(literals.begin(), literals.end(), literal), end; it != end; ++it)
        text += (*it)[1].str();
    return text;
}

// The message texts of the converter and the swapper as their sources spell
// them whole: a literal handed to ShowMessage, a named k...Message (its
// literals joined), and the "Trouble -00N" texts of the swapper's registry
// writes.
std::set<std::string> MessageTexts() {
    static const std::regex patterns[] = {
        // The text, then the box's kind where the call gives one.
        std::regex(
            R"re(ShowMessage\(\s*"((?:[^"\\]|\\.)*)"\s*(?:,\s*platform::MessageKind::\w+\s*)?\))re"),
        std::regex(
            R"re(constexpr\s+const\s+char\s*\*\s*k\w*Message\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);)re"),
        std::regex(R"re("(Trouble -\d{3})")re"),
    };
    std::set<std::string> texts;
    for (const char* folder : {"converter", "swapper"}) {
        for (const fs::path& source : Sources(folder, {".h", ".cpp"})) {
            const std::string text = ReadText(source);
            for (const std::regex& pattern : patterns)
                for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end;
                     ++it) {
                    const std::string found = (*it)[1].str();
                    texts.insert(Unescape(&pattern == &patterns[1] ? Joined(found) : found));
                }
        }
    }
    return texts;
}

// The code from `at` to where it ends, string and character literals and
// comments passed over: the partner of a '(' or '{' at text[at], else the
// ';' that ends the statement.
std::string CodeFrom(const std::string& text, std::size_t at) {
    const char opening = text[at];
    const char closing = opening == '(' ? ')' : opening == '{' ? '}' : ';';
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == opening && closing != ';') {
            ++depth;
        } else if (c == closing && (closing == ';' || --depth == 0)) {
            return text.substr(at, i - at + 1);
        }
    }
    return text.substr(at);
}

// `text` with runs of blanks and line breaks as one blank, none at the ends.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The pieces of message text in `code`: each run of adjacent literals,
// joined, cut where a printf conversion stands, squeezed; pieces without a
// letter (": ", "\n") say nothing and are left out, and so are the names of
// environment variables ("HOME").
std::vector<std::string> Pieces(const std::string& code) {
    static const std::regex run(R"re("(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*)re");
    static const std::regex conversion("%[-0-9.]*[sdu]");
    static const std::regex letter("[A-Za-z]");
    static const std::regex variable("[A-Z_]+");
    std::vector<std::string> pieces;
    for (std::sregex_iterator it(code.begin(), code.end(), run), end; it != end; ++it) {
        const std::string text = Unescape(Joined(it->str()));
        for (std::sregex_token_iterator part(text.begin(), text.end(), conversion, -1), done;
             part != done; ++part) {
            const std::string piece = Squeezed(part->str());
            // Names of the environment's variables are looked up, not shown.
            if (std::regex_search(piece, letter) && !std::regex_match(piece, variable))
                pieces.push_back(piece);
        }
    }
    return pieces;
}

// Every piece of text that the programs put into a message, and where: the
// arguments of each ShowMessage and of the undo's Finish, the bodies of the
// functions that make messages (...Message, the Wine prefix's refusals and
// the VirtualStore's warning), the texts assigned to the refusals (*error,
// *why) and to the driver's message, and what the Linux programs write to
// standard error themselves.
std::map<std::string, std::string> MessagePieces() {
    // Each place ends at the '(' or '{' that opens its text, else where its
    // statement begins.
    const auto definitions = [](const char* names) {
        return std::regex(std::string(R"(\n\S[^;{}\n]*\b(?:)") + names +
                          R"()\([^;{}]*\)\s*(?:const\s*)?\{)");
    };
    const std::regex calls(R"(\b(?:ShowMessage|Finish|refuse)\()");
    const std::regex messageFunctions = definitions(R"(\w*Message)");
    const std::regex toStandardError(R"(\bf(?:printf|puts)\((?=[^;]*stderr))");
    const struct {
        const char* folder;
        std::regex start;
    } places[] = {
        {"converter", calls},
        {"swapper", calls},
        {"swapper", std::regex(R"(\bAddLine\((?=kNoteListId))")},  // quintrel's notes
        {"installation", calls},
        {"converter", messageFunctions},
        {"swapper", messageFunctions},
        {"installation", messageFunctions},
        {"converter/framework", std::regex(R"(\bmessage\s*=)")},
        {"platform/posix", std::regex(R"(\*(?:error|why)\s*=)")},
        {"platform/posix", definitions("NotOwned|BrokenDriveC")},
        {"platform/win32", definitions("WarnAboutVirtualStore")},
        {"converter/shell/cli", toStandardError},
        {"swapper/cli", toStandardError},
        {"terminal", std::regex(R"(\bfprintf\((?=\s*stderr))")},
        {"terminal", definitions("PrefixElsewhere")},
    };
    std::map<std::string, std::string> pieces;
    for (const auto& place : places)
        for (const fs::path& source : Sources(place.folder, {".h", ".cpp"})) {
            if (source.filename() == "command_line.cpp") continue;  // getopt's usage lines
            const std::string text = ReadText(source);
            for (std::sregex_iterator it(text.begin(), text.end(), place.start), end; it != end;
                 ++it) {
                std::size_t at = it->position() + it->length() - 1;
                if (text[at] != '(' && text[at] != '{') at = it->position();
                for (const std::string& piece : Pieces(CodeFrom(text, at)))
                    pieces.emplace(piece, source.lexically_relative(SourceDir()).string());
            }
        }
    return pieces;
}

// An HTML text as a player reads it: tags gone (a line break a blank),
// entities as their characters, blanks squeezed.
std::string Plain(const std::string& html) {
    std::string text = std::regex_replace(html, std::regex("<br>"), " ");
    text = std::regex_replace(text, std::regex("<[^>]*>"), "");
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        text = std::regex_replace(text, std::regex(entity), c);
    return Squeezed(text);
}

struct Entry {
    std::set<std::string> programs;  // the manual pages that list it
    bool windowsOnly = false;
    std::string message;  // HTML
};

// The entries of docs/messages.txt, read as cmake/messages.awk reads them.
std::vector<Entry> TableEntries() {
    std::istringstream in(ReadText(SourceDir() / "docs" / "messages.txt"));
    std::vector<Entry> entries;
    std::set<std::string> programs;
    std::string line, field;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            field.clear();
        } else if (line[0] == '[') {
            std::istringstream names(line.substr(1, line.find(']') - 1));
            programs.clear();
            for (std::string name; names >> name;) programs.insert(name);
        } else if (line[0] == ' ') {
            if (field == "message")
                entries.back().message += " " + line.substr(line.find_first_not_of(" \t"));
        } else {
            field = line.substr(0, line.find(' '));
            if (field == "message") entries.push_back({programs, false, line.substr(8)});
            if (field == "only") entries.back().windowsOnly = line == "only windows";
        }
    }
    return entries;
}

// How a page writes a text in its table: in <code>, HTML-escaped.
std::string AsCode(const std::string& text) {
    std::string html;
    for (char c : text) {
        if (c == '&')
            html += "&amp;";
        else if (c == '<')
            html += "&lt;";
        else if (c == '>')
            html += "&gt;";
        else
            html += c;
    }
    return "<code>" + html + "</code>";
}

// A manual page as `man` shows it, in plain ASCII, blanks squeezed.
std::string RenderedManPage(const std::string& program) {
    const std::string command = "groff -man -Tascii -P-cbou -rLL=200n '" +
                                (BuildDir() / "man" / (program + ".1")).string() + "' 2>/dev/null";
    std::string shown;
    if (FILE* groff = ::popen(command.c_str(), "r")) {
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, groff)) > 0;)
            shown.append(block, n);
        ::pclose(groff);
    }
    return Squeezed(shown);
}

TEST(ReadmePage, HasALineForEveryStepCode) {
    const std::map<int, std::string> codes = StepCodes();
    // The codes the steps have always had: a scan that finds fewer has lost
    // its way in the headers, and would pass an incomplete page.
    for (int code : {-101, -102, -103, -301, -302, -303, -304, -306, -502, -601, -701, -702,
                     -703, -704, -705, -801, -802, -803, -805, -901, -902, -903, -904})
        EXPECT_EQ(codes.count(code), 1u) << code << " not found in the step headers";

    const std::string page = Page();
    ASSERT_NE(page.find("<table>"), std::string::npos) << "no README.htm in " << BuildDir();
    for (const auto& [code, where] : codes)
        EXPECT_NE(page.find(AsCode(std::to_string(code))), std::string::npos)
            << "README.htm has no line for " << code << " (" << where << ")";
}

// A line for a code that no step returns any more would send players after
// a cause that cannot happen.
TEST(ReadmePage, NamesNoStepCodeThatIsGone) {
    const std::map<int, std::string> codes = StepCodes();
    const std::string page = Page();
    static const std::regex code(R"(<code>(-[1-9]\d\d+)</code>)");
    for (std::sregex_iterator it(page.begin(), page.end(), code), end; it != end; ++it)
        EXPECT_EQ(codes.count(std::stoi((*it)[1])), 1u)
            << "README.htm names " << (*it)[1] << ", which no step header defines";
}

TEST(ReadmePage, HasALineForEveryMessage) {
    const std::set<std::string> texts = MessageTexts();
    for (const char* text :
         {"Please run the Quintrel to complete the update",
          "Quintrel error code -001 : no registry for JF18 ", "Trouble -002", "Trouble -003",
          "Trouble -004", "Trouble -005", "Trouble finding wrapper.dll",
          "Trouble opening wrapper.dll", "Trouble getting file size",
          "Trouble allocating memory.  Process was not completed", "couldn't file keyphrase"})
        EXPECT_EQ(texts.count(text), 1u) << '"' << text << "\" not found in the sources";

    const std::string page = Page();
    for (const std::string& text : texts)
        EXPECT_NE(page.find(AsCode(text)), std::string::npos)
            << "README.htm has no line for the message \"" << text << '"';
}

// The messages the programs compose (a path, a reason, a program's name
// between fixed words): each fixed piece stands in a message of the list.
TEST(MessageList, HoldsEveryPieceOfEveryComposedMessage) {
    const std::map<std::string, std::string> pieces = MessagePieces();
    // Pieces of messages of each kind of place the scan looks into: a scan
    // that finds none of one has lost its way.
    for (const char* piece :
         {"again once the cause named before is mended.", "could not be read back to be kept.",
          "The undo stopped:", "is changing", "(the folder does not exist)",
          "the log could not be written to standard output:", "is not owned by you", "Error in",
          "; run again with --prefix and one of them",
          "Windows keeps copies of what this program writes for your account, in its"})
        EXPECT_TRUE(std::any_of(
            pieces.begin(), pieces.end(),
            [&](const auto& found) { return found.first.find(piece) != std::string::npos; }))
            << '"' << piece << "\" not found in the sources";

    std::string messages;
    for (const Entry& entry : TableEntries()) messages += Plain(entry.message) + " | ";
    for (const auto& [piece, where] : pieces)
        EXPECT_NE(messages.find(piece), std::string::npos)
            << "docs/messages.txt has no message with \"" << piece << "\" (" << where << ")";
}

// A message that no program shows any more would send players after a cause
// that cannot happen: each entry holds a piece of the sources' texts, or is
// a step's code.
TEST(MessageList, ListsNoMessageThatNoProgramShows) {
    const std::map<std::string, std::string> pieces = MessagePieces();
    const std::set<std::string> texts = MessageTexts();
    static const std::regex code(R"(^<code>-\d{3,4}</code>)");
    static const std::regex words(R"(\S+ \S+)");
    for (const Entry& entry : TableEntries()) {
        if (std::regex_search(entry.message, code)) continue;
        const std::string plain = Plain(entry.message);
        bool found = false;
        for (const std::string& text : texts)
            found = found || plain.find(Squeezed(text)) != std::string::npos;
        for (const auto& [piece, where] : pieces)
            found = found || (piece.size() >= 8 && std::regex_search(piece, words) &&
                              plain.find(piece) != std::string::npos);
        EXPECT_TRUE(found) << "no program shows \"" << plain << '"';
    }
}

// The page's table and each manual page's DIAGNOSTICS are the list: every
// message in README.htm, and in the page of each program that shows it.
TEST(MessageList, IsInThePageAndTheManualPages) {
    const std::vector<Entry> entries = TableEntries();
    ASSERT_GT(entries.size(), 100u);
    const std::string page = Page();
    const std::map<std::string, std::string> manual = {{"zrv-iraq", RenderedManPage("zrv-iraq")},
                                                       {"quintrel", RenderedManPage("quintrel")}};
    for (const auto& [program, shown] : manual)
        ASSERT_NE(shown.find("DIAGNOSTICS"), std::string::npos) << program << "(1)";
    for (const Entry& entry : entries) {
        EXPECT_NE(page.find("<tr><td>" + entry.message + "</td>"), std::string::npos)
            << "README.htm lacks " << entry.message;
        for (const auto& [program, shown] : manual) {
            const bool listed = shown.find(Plain(entry.message)) != std::string::npos;
            if (entry.windowsOnly)
                EXPECT_FALSE(listed) << program << "(1) lists \"" << Plain(entry.message) << '"';
            else if (entry.programs.count(program) == 1)
                EXPECT_TRUE(listed) << program << "(1) lacks \"" << Plain(entry.message) << '"';
        }
    }
}

}  // namespace
