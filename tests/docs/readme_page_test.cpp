// README.htm, the players' page, has a line for every code the converter's
// steps return and every message text the programs show as it stands in
// their source: a code or message added without its line fails here.
#include <gtest/gtest.h>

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

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Page() { return ReadText(SourceDir() / "docs" / "README.htm.in"); }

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
        if (literal[i] == '\\' && i + 1 < literal.size()) ++i;
        text += literal[i];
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
// them: a literal handed whole to ShowMessage, a named k...Message (its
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

// How the page writes a text in its table: in <code>, HTML-escaped.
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

TEST(ReadmePage, HasALineForEveryStepCode) {
    const std::map<int, std::string> codes = StepCodes();
    // The codes the steps have always had: a scan that finds fewer has lost
    // its way in the headers, and would pass an incomplete page.
    for (int code : {-101, -102, -103, -301, -302, -303, -304, -306, -502, -601, -701, -702,
                     -703, -704, -705, -801, -802, -803, -805, -901, -902, -903, -904})
        EXPECT_EQ(codes.count(code), 1u) << code << " not found in the step headers";

    const std::string page = Page();
    for (const auto& [code, where] : codes)
        EXPECT_NE(page.find(AsCode(std::to_string(code))), std::string::npos)
            << "README.htm has no line for " << code << " (" << where << ")";
}

// A line for a code that no step returns any more would send players after
// a cause that cannot happen.
TEST(ReadmePage, NamesNoStepCodeThatIsGone) {
    const std::map<int, std::string> codes = StepCodes();
    const std::string page = Page();
    static const std::regex code(R"(<code>(-[1-9]\d\d)</code>)");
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

}  // namespace
