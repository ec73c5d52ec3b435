// SPDX-License-Identifier: GPL-3.0-or-later
// The command's option table is what the parser, --help and the bash
// completion all read: every row shows in each, with its unit, default and
// range; "needs" is kept by the parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/options.h"
#include "design/circuit.h"

namespace platograph {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The reference points into the table, so the table must outlive the call. An unknown name throws,
// so a renamed option fails its test by name instead of being compared with an empty row.
const OptionRow& Row(const std::string& name) {
    for (const OptionRow& row : RenderOptionTable())
        if (row.name == name) return row;
    throw std::invalid_argument("no option " + name);
}

// The lines of --help that describe row, joined where they were broken.
std::string HelpEntry(const OptionRow& row) {
    const std::string help = RenderHelp();
    const std::string head = "  " + row.name + (row.argument.empty() ? "" : " " + row.argument);
    // An entry's description either starts on the line of its head or, if the head stands alone,
    // on the next one. The space or newline after the head keeps one name from matching a longer
    // one, such as --tube in --tube-out.
    const auto at = help.find("\n" + head + " ");
    const auto wrapped = help.find("\n" + head + "\n");
    const auto start = at != std::string::npos ? at : wrapped;
    if (start == std::string::npos) return {};
    // The entry runs to the next line that starts with two spaces and a hyphen. After the last
    // option there is none: next is npos, the count becomes huge, and substr stops at the end of
    // the help.
    const auto next = help.find("\n  -", start + 1);
    std::string entry;
    for (char c : help.substr(start + 1, next - start - 1)) {
        // Line breaks become spaces and each run of spaces shrinks to one, so "whole number,\n
        // -5000" reads "whole number, -5000" and a phrase is found wherever the help broke it.
        if (c == '\n') c = ' ';
        if (c != ' ' || entry.empty() || entry.back() != ' ') entry += c;
    }
    return entry;
}

// Each row's fields are looked for in its own entry, not in the whole help, so a unit or range
// shown under another option does not count.
TEST(OptionTableTest, HelpListsEveryOptionWithItsUnitDefaultAndRange) {
    for (const OptionRow& row : RenderOptionTable()) {
        SCOPED_TRACE(row.name);
        const std::string entry = HelpEntry(row);
        ASSERT_FALSE(entry.empty());
        EXPECT_TRUE(Contains(entry, row.description));
        if (!row.unit.empty()) {
            EXPECT_TRUE(Contains(entry, row.unit));
        }
        if (!row.defaultText.empty()) {
            EXPECT_TRUE(Contains(entry, "default " + row.defaultText));
        }
        if (!row.range.empty()) {
            EXPECT_TRUE(Contains(entry, row.range));
        }
        for (const std::string& other : row.needs) EXPECT_TRUE(Contains(entry, other));
    }
    const std::string help = RenderHelp();
    EXPECT_EQ(help.rfind("usage: platograph-render", 0), 0u);
    // If the heading is missing, find gives npos and substr throws, which fails the test.
    const std::string examples = help.substr(help.find("\nExamples:\n"));
    int lines = 0;
    // The leading newline in the pattern counts only lines that begin with a command.
    for (std::size_t at = examples.find("\n  platograph-render "); at != std::string::npos;
         at = examples.find("\n  platograph-render ", at + 1))
        ++lines;
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 3);
    // The settings say what the program really takes.
    EXPECT_TRUE(Contains(help, "--end-v N"));
    // Searched in the raw help, where breaks are not joined, so these phrases must each stay on
    // one line.
    EXPECT_TRUE(Contains(help, "whole number, -5000 to 5000"));
    EXPECT_TRUE(Contains(help, "default 462x224"));
    EXPECT_TRUE(Contains(help, "1 to 8192 each"));
    // It fits 80 columns, and lists the circuits and the dialects.
    for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
        end = help.find('\n', at);
        // The newline is not counted, so a line holds at most 79 characters.
        EXPECT_LT(end - at, 80u) << help.substr(at, end - at);
    }
    std::string circuits;
    for (const Circuit* c : Circuits()) circuits += std::string(circuits.empty() ? "" : ", ") + c->Key;
    // Turns "a, b, c" into "a, b or c", the way the help words the list. It needs at least two
    // circuits: with one there is no ", " and replace throws.
    circuits.replace(circuits.rfind(", "), 2, " or ");
    EXPECT_TRUE(Contains(HelpEntry(Row("--topology")), circuits)) << HelpEntry(Row("--topology"));
    EXPECT_TRUE(Contains(HelpEntry(Row("--spice-dialect")), "ngspice or ltspice"));
}

TEST(OptionTableTest, TheCompletionOffersEveryOptionAndTheWordsAfterIt) {
    const std::string script = RenderBashCompletion();
    for (const OptionRow& row : RenderOptionTable()) {
        SCOPED_TRACE(row.name);
        // The name must stand as a whole word: inside a quoted list, first after the quote, or
        // last before it. A bare search for --tube would be satisfied by --tube-out.
        EXPECT_TRUE(Contains(script, " " + row.name + " ") || Contains(script, "'" + row.name + " ") ||
                    Contains(script, " " + row.name + "'"));
        if (!row.words.empty()) {
            std::string words;
            for (const std::string& w : row.words) words += (words.empty() ? "" : " ") + w;
            // The words must follow the table's order, as the whole quoted list is compared.
            EXPECT_TRUE(Contains(script, "    " + row.name + ") COMPREPLY=($(compgen -W '" + words + "'"));
        }
    }
    EXPECT_TRUE(Contains(script, "'ngspice ltspice'"));
    EXPECT_TRUE(Contains(script, "complete -F _platograph_render platograph-render"));
}

// The completion as bash runs it: the words typed so far, the last one being
// completed; returns COMPREPLY, one word a line. Bash splits "--a=b" at "=".
std::string Complete(const std::vector<std::string>& words, const std::string& folder) {
    const std::string script = folder + "/completion.bash";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        const std::string text = RenderBashCompletion();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Bash runs inside folder, so relative file names are completed from what the test put there,
    // and the script is found by its bare name.
    std::string line = "cd '" + folder + "' && bash -c 'source completion.bash; COMP_WORDS=(platograph-render";
    // Double quotes keep an empty word as a word of its own. The whole script sits in single
    // quotes, so a word must hold no quote or dollar sign.
    for (const std::string& w : words) line += " \"" + w + "\"";
    // Word 0 is the command itself, so the index of the last word equals words.size(). With an
    // empty COMPREPLY, printf still prints one newline, so "\n" means that nothing was offered.
    line += "); COMP_CWORD=" + std::to_string(words.size()) + "; _platograph_render; printf \"%s\\n\" \"${COMPREPLY[@]}\"'";
    std::FILE* pipe = ::popen(line.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(OptionTableTest, TheCompletionCompletesFileNamesAndValuesAsBashAsksForThem) {
    const std::string folder = ::testing::TempDir() + "platograph-completion";
    std::filesystem::create_directories(folder);
    // An empty file is enough, since only its name is completed.
    std::FILE* f = std::fopen((folder + "/B1.utd").c_str(), "w");
    std::fclose(f);
    for (const char* option : {"--match", "--fit", "--measured", "--tube", "--tube-out", "--csv"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(Complete({option, "B"}, folder), "B1.utd\n");
    }
    EXPECT_EQ(Complete({"--match", "B1.utd", "B"}, folder), "B1.utd\n");  // the second file of --match
    EXPECT_EQ(Complete({"--fit", "=", "B"}, folder), "B1.utd\n");         // --fit=B
    EXPECT_EQ(Complete({"--match", "B1.utd", "B1.utd", "--ti"}, folder), "\n");
    std::string circuits;
    for (const Circuit* c : Circuits()) circuits += std::string(c->Key) + "\n";
    // The word being completed is the "=" itself, and the whole list is expected, in the order of
    // Circuits().
    EXPECT_EQ(Complete({"--topology", "="}, folder), circuits);              // --topology=
    EXPECT_EQ(Complete({"--topology", "=", "sr"}, folder), "srpp\n");       // --topology=sr
    EXPECT_EQ(Complete({"--topology", "sr"}, folder), "srpp\n");
    EXPECT_EQ(Complete({"--spice-dialect", "="}, folder), "ngspice\nltspice\n");
    EXPECT_EQ(Complete({"--tube-o"}, folder), "--tube-out\n");
    EXPECT_EQ(Complete({"--end-v", ""}, folder), "\n");  // a number: nothing offered
    std::filesystem::remove_all(folder);
}

TEST(OptionTableTest, TheOutputsAreTheRowsThatNameAFile) {
    // The comparison is exact and ordered, so a new output option has to be added here in its
    // place.
    EXPECT_EQ(OutputOptionNames(),
              (std::vector<std::string>{"-o", "--plot", "--png", "--svg", "--pdf", "--csv", "--spice", "--ac", "--tube-out",
                                        "--save-design"}));
}

// The value an option is given in these tests; a switch takes none.
std::vector<std::string> Given(const OptionRow& row) {
    if (row.argument.empty()) return {row.name};
    // The hyphens are stripped, so --csv gets "outcsv" and -o gets "outo". The value is never "-",
    // which would ask for standard output.
    if (row.output) return {row.name, "out" + row.name.substr(row.name.find_first_not_of('-'))};
    if (!row.words.empty()) return {row.name, row.words.front()};
    if (row.values > 1) {  // --match A B
        std::vector<std::string> args{row.name};
        // Each value is an argument of its own: two values give "in0" and "in1".
        for (int i = 0; i < row.values; ++i) args.push_back("in" + std::to_string(i));
        return args;
    }
    if (row.argument.find(',') != std::string::npos) {  // "1,2,3,4" for V1,V2,MA1,MA2
        std::string numbers = "1";
        // Three commas in the argument's name make i run from 2 to 4, giving "1,2,3,4".
        for (int i = 2; i <= 1 + static_cast<int>(std::count(row.argument.begin(), row.argument.end(), ',')); ++i)
            numbers += "," + std::to_string(i);
        return {row.name, numbers};
    }
    if (!row.defaultText.empty()) return {row.name, row.defaultText};
    return {row.name, "1,1"};
}

TEST(OptionTableTest, AnOptionThatNeedsAnotherIsAUsageErrorAlone) {
    int rows = 0;
    for (const OptionRow& row : RenderOptionTable()) {
        if (row.needs.empty()) continue;
        ++rows;
        SCOPED_TRACE(row.name);
        try {
            ParseRenderArguments(Given(row));
            ADD_FAILURE() << "taken alone";
        } catch (const UsageError& error) {
            // Only the start of the message is compared, up to the first needed option, so it may
            // go on to name the alternatives.
            EXPECT_EQ(error.why.rfind(row.name + ": means nothing without " + row.needs.front(), 0), 0u) << error.why;
        }
        // With any one of the options it needs, it is taken.
        for (const std::string& other : row.needs) {
            std::vector<std::string> args = Given(row);
            for (const std::string& a : Given(Row(other))) args.push_back(a);
            // A stage input the default circuit does not use, with a circuit that does.
            const CircuitInput* input = row.name.rfind("--", 0) == 0 ? FindStageInput(row.name.substr(2)) : nullptr;
            // Without --topology the first circuit counts as the default. An input it does not use
            // would be refused for that reason, hiding whether the need was met, so the first
            // circuit that uses it is added.
            if (input != nullptr && !CircuitUses(*Circuits().front(), input->Key))
                for (const Circuit* c : Circuits())
                    if (CircuitUses(*c, input->Key)) {
                        args.insert(args.end(), {"--topology", c->Key});
                        break;
                    }
            // The choke's inductance needs a choke.
            if (row.name == "--choke-l") args.insert(args.end(), {"--choke", "200"});
            EXPECT_NO_THROW(ParseRenderArguments(args)) << other;
        }
    }
    // A lower bound, so the test cannot pass by skipping every row should the needs vanish from
    // the table.
    EXPECT_GE(rows, 6);  // the stage's three, --spice-dialect, --scale, --no-caption
}

TEST(OptionTableTest, StandardOutputGoesToOneOutputThatCanTakeIt) {
    const RenderRequest csv = ParseRenderArguments({"--csv", "-", "--png", "x.png"});
    // Stops here on a wrong count, because the next lines index both outputs.
    ASSERT_EQ(csv.outputs.size(), 2u);
    EXPECT_TRUE(csv.outputs[0].ToStandardOutput());
    EXPECT_FALSE(csv.outputs[1].ToStandardOutput());
    const struct {
        std::vector<std::string> args;
        const char* why;
    } refused[] = {
        {{"--csv", "-", "--spice", "-"}, "--spice: standard output already carries --csv"},
        {{"--svg", "-", "--readout", "1,1"}, "--svg: standard output already carries the --readout lines"},
        {{"--pdf", "-"}, "--pdf: cannot write to standard output (--svg, --csv, --spice, --ac, --tube-out and --save-design can)"},
        {{"--plot", "-"}, "--plot: cannot write to standard output (--svg, --csv, --spice, --ac, --tube-out and --save-design can)"},
    };
    // The first two cases have two claimants for standard output, another output or the printed
    // lines; the last two are formats refused even when alone. Messages are compared whole, so the
    // list of outputs that can take it must be updated here when it changes.
    for (const auto& c : refused) {
        try {
            ParseRenderArguments(c.args);
            ADD_FAILURE() << c.why;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.why, c.why);
        }
    }
}

}  // namespace
}  // namespace platograph
