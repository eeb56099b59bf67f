// UnloadTests.cpp - while the library unloads: errors and warnings written as XML on standard error, markup as given.
#include "TestSupport/ChildProcess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs a probe program as a child process and examines its captured output, because the behaviour
// under test happens while that process exits. Lines splits the captured text, and IndexOf and
// EndsWith then check which lines appear and in what order. Lines drops the line feeds, so a check
// on the final one has to use the raw text.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Compares whole lines, indentation included. Passing an earlier result as the start proves order,
// and a start at or past the end gives npos.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line, std::size_t from = 0)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line) {
            return i;
        }
    }
    return std::string::npos;
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TEST(UnloadAlerts, ErrorAndWarningRaisedAtUnloadAreWrittenAsXMLOnStandardError)
{
    const TestSupport::ChildResult run = TestSupport::ChildProcess({XML_PROBE, "raise-at-unload"}).Run();
    ASSERT_TRUE(run.Exited(0)) << run;
    const std::vector<std::string> out = Lines(run.out);
    const std::string& errText = run.err;
    const std::vector<std::string> err = Lines(errText);

    // The raises happen inside the unload handler and return normally.
    const std::size_t unloading = IndexOf(out, "unloading 1");
    ASSERT_NE(std::string::npos, unloading) << run.out;
    EXPECT_NE(std::string::npos, IndexOf(out, "error raise returned", unloading));
    EXPECT_NE(std::string::npos, IndexOf(out, "warning raise returned", unloading));

    // The error, pretty-printed, with its circumstance first; then the warning.
    ASSERT_FALSE(err.empty()) << errText;
    EXPECT_EQ("<Error>", err[0]);
    ASSERT_GE(err.size(), 2u);
    EXPECT_EQ("  <Circumstance>Error Raised During QorCore Shutdown</Circumstance>", err[1]);
    const std::size_t errorEnd = IndexOf(err, "</Error>");
    ASSERT_NE(std::string::npos, errorEnd) << errText;
    // Cutting the list before "</Error>" keeps lines of the warning from satisfying the checks on
    // the error.
    const std::vector<std::string> errorLines(err.begin(), err.begin() + errorEnd);
    // The probe raises the error with the value "8 & <9>", so this line also shows that the
    // message is escaped once.
    EXPECT_NE(std::string::npos, IndexOf(errorLines, "  <Message>Invalid Parameter: units = 8 &amp; &lt;9&gt;</Message>"));
    EXPECT_NE(std::string::npos, IndexOf(errorLines, "  <LogName>Qor.Test.Unload</LogName>"));
    EXPECT_NE(std::string::npos, IndexOf(errorLines, "  <Category>Logic</Category>"));
    const std::size_t unwind = IndexOf(errorLines, "  <UnwindStack>");
    ASSERT_NE(std::string::npos, unwind) << errText;
    // at() throws if nothing follows the found line, where operator[] would read past the end.
    EXPECT_EQ("    <Context>", errorLines.at(unwind + 1));
    bool fileFound = false;
    for (const std::string& line : errorLines) {
        // Only the indentation and the end of the path are compared, since the directory in front
        // depends on the build.
        fileFound = fileFound || (line.find("      <File>") == 0 && EndsWith(line, "XMLProbe.cpp</File>"));
        // No system facts are gathered while the library unloads.
        EXPECT_EQ(std::string::npos, line.find("<ProcessName>")) << line;
    }
    EXPECT_TRUE(fileFound) << errText;

    const std::size_t warning = IndexOf(err, "<Warning>", errorEnd);
    ASSERT_NE(std::string::npos, warning) << errText;
    EXPECT_EQ("  <Circumstance>Warning During QorCore Shutdown</Circumstance>", err.at(warning + 1));
    EXPECT_NE(std::string::npos, IndexOf(err, "  <Message>Warning raised at unload: 1 &lt; 2</Message>", warning));
    EXPECT_NE(std::string::npos, IndexOf(err, "  <Severity>Warning</Severity>", warning));
    EXPECT_EQ("</Warning>", err.back());
    // The last line alone cannot show whether a line feed follows it, so the raw text is checked.
    EXPECT_TRUE(EndsWith(errText, "</Warning>\n"));
}

TEST(UnloadMarkup, MarkupIsReindentedInMainAndWrittenAsGivenWhileUnloading)
{
    const TestSupport::ChildResult run = TestSupport::ChildProcess({XML_PROBE, "markup-at-unload"}).Run();
    ASSERT_TRUE(run.Exited(0)) << run;
    // In main the re-indented markup ends with its own line feed and the probe adds another, hence
    // the blank line. At unload only the probe's is there. The leading line feed requires "in
    // main" to start a line.
    EXPECT_TRUE(EndsWith(run.out, "\nin main\n<a>\n  <b/>\n</a>\n\nat unload\n<a><b/></a>\n")) << run.out;
}
