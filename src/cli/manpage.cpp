// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/manpage.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "cli/options.h"

namespace platograph {
namespace {

// Text set as roff: a backslash as \e, a minus as \- (so man shows and
// searches it as the ASCII minus), a leading '.' or '\'' made harmless.
std::string Roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // The prefix goes on after the loop, since the loop would turn its backslash into \e. Only the
    // first character is checked because roff reads a control character only at the start of a
    // line: ".5" becomes "\&.5".
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out = "\\&" + out;
    return out;
}

// A word of a .B or .BI request, quoted when it holds a space or a quote.
std::string Argument(const std::string& text) {
    // Escaping comes before quoting, so the backslash of \(dq below is not escaped again.
    std::string out = Roff(text);
    if (out.find_first_of(" \"") == std::string::npos) return out;
    std::string quoted = "\"";
    for (char c : out) quoted += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return quoted + "\"";
}

std::string Joined(const std::vector<std::string>& words, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // With " or " as last, three words give "a, b or c" and two give "a or b"; a single word
        // stands alone.
        if (i > 0) text += i + 1 == words.size() ? last : ", ";
        text += words[i];
    }
    return text;
}

std::string Paragraph(const OptionRow& row) {
    std::string text = ".TP\n";
    // .BI sets its arguments in alternating fonts with no space between them, so the space goes
    // inside the second one, which makes Argument quote it: .BI \-\-name " N".
    if (row.argument.empty()) text += ".B " + Argument(row.name) + "\n";
    else text += ".BI " + Argument(row.name) + " " + Argument(" " + row.argument) + "\n";
    std::string sentence = row.description;
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    // The full stop is added here, so a description in the table must come without one.
    text += Roff(sentence) + ".\n";
    std::vector<std::string> notes;
    if (!row.unit.empty()) notes.push_back("Unit: " + row.unit + ".");
    if (!row.defaultText.empty()) notes.push_back("Default: " + row.defaultText + ".");
    if (!row.range.empty()) notes.push_back("Range: " + row.range + ".");
    if (!row.words.empty()) notes.push_back("Values: " + Joined(row.words, ", ") + ".");
    if (!row.needs.empty()) notes.push_back("Only with " + Joined(row.needs, " or ") + ".");
    if (row.standardOutput) notes.push_back("A file name of - writes to standard output.");
    for (const std::string& note : notes) text += Roff(note) + "\n";
    return text;
}

}  // namespace

std::string RenderManOptions() {
    std::string text;
    std::string group;
    for (const OptionRow& row : RenderOptionTable()) {
        // A heading is written when the group differs from the row before, so rows of one group
        // must be adjacent in the table or the heading repeats.
        if (row.group != group) {
            group = row.group;
            text += ".SS " + Roff(group) + "\n";
        }
        text += Paragraph(row);
    }
    return text;
}

std::string FillManPage(const std::string& manTemplate) {
    std::string page;
    int markers = 0;
    std::size_t start = 0;
    while (start < manTemplate.size()) {
        std::size_t end = manTemplate.find('\n', start);
        if (end == std::string::npos) end = manTemplate.size();
        const std::string line = manTemplate.substr(start, end - start);
        // The marker must fill the whole line; with even a trailing space it is copied as ordinary
        // text.
        if (line == kManOptionsMarker) {
            ++markers;
            page += RenderManOptions();
        } else {
            page += line + "\n";
        }
        start = end + 1;
    }
    // Checked after the loop so the message can give the full count; an empty template counts zero
    // and throws.
    if (markers != 1)
        throw std::runtime_error("the man page template needs the line '" + std::string(kManOptionsMarker) +
                                 "' exactly once, found " + std::to_string(markers));
    return page;
}

}  // namespace platograph
