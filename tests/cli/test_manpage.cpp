// SPDX-License-Identifier: GPL-3.0-or-later
// The man page's option list is made from the option table: every option once,
// in --help's order under its group, with its notes; text that roff would take
// as a request or a hyphen is escaped; the template's marker is filled once.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/manpage.h"
#include "cli/options.h"

namespace platograph {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "--end-v" as roff writes it: "\-\-end\-v".
std::string Escaped(const std::string& name) {
    std::string out;
    for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(ManPage, EveryOptionOnceInTableOrderUnderItsGroup) {
    const std::vector<std::string> lines = Lines(RenderManOptions());
    std::size_t at = 0;
    std::string group;
    for (const OptionRow& row : RenderOptionTable()) {
        if (row.group != group) {
            group = row.group;
            while (at < lines.size() && lines[at].rfind(".SS ", 0) != 0) ++at;
            ASSERT_LT(at, lines.size()) << "no heading for " << group;
            EXPECT_EQ(lines[at], ".SS " + Escaped(group));
        }
        const std::string head = (row.argument.empty() ? ".B " : ".BI ") + Escaped(row.name);
        while (at < lines.size() && lines[at].rfind(head + (row.argument.empty() ? "" : " "), 0) != 0 &&
               lines[at] != head)
            ++at;
        ASSERT_LT(at, lines.size()) << row.name << " missing or out of order";
        EXPECT_EQ(lines[at - 1], ".TP") << row.name;
        // The notes --help gives in brackets are sentences here.
        if (!row.defaultText.empty()) {
            EXPECT_NE(RenderManOptions().find("Default: " + Escaped(row.defaultText) + "."), std::string::npos)
                << row.name;
        }
        EXPECT_FALSE(lines[at + 1].empty()) << row.name << ": no description";
    }
    // Each option exactly once.
    for (const OptionRow& row : RenderOptionTable()) {
        int heads = 0;
        for (const std::string& line : lines) {
            const std::string head = (row.argument.empty() ? ".B " : ".BI ") + Escaped(row.name);
            heads += line == head || line.rfind(head + " ", 0) == 0;
        }
        EXPECT_EQ(heads, 1) << row.name;
    }
}

TEST(ManPage, TextIsNeverARequestNorABareHyphen) {
    for (const std::string& line : Lines(RenderManOptions())) {
        if (line.empty()) continue;
        if (line.front() == '.') {
            EXPECT_TRUE(line == ".TP" || line.rfind(".SS ", 0) == 0 || line.rfind(".B ", 0) == 0 ||
                        line.rfind(".BI ", 0) == 0)
                << line;
        }
        EXPECT_NE(line.front(), '\'') << line;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] == '-') {
                EXPECT_TRUE(i > 0 && line[i - 1] == '\\') << line;
            }
    }
}

TEST(ManPage, TheMarkerIsFilledOnce) {
    const std::string marker = kManOptionsMarker;
    const std::string page = FillManPage(".TH X 1\n.SH OPTIONS\n" + marker + "\n.SH SEE ALSO\n");
    EXPECT_EQ(page, ".TH X 1\n.SH OPTIONS\n" + RenderManOptions() + ".SH SEE ALSO\n");
    EXPECT_THROW(FillManPage(".TH X 1\n"), std::runtime_error);
    EXPECT_THROW(FillManPage(marker + "\n" + marker + "\n"), std::runtime_error);
    // A line that only begins like the marker is text of the page.
    EXPECT_THROW(FillManPage(marker + " and more\n"), std::runtime_error);
}

}  // namespace
}  // namespace platograph
