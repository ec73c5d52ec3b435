// SPDX-License-Identifier: GPL-3.0-or-later
// A reader of the model files the SPICE writer makes: the .param values, the
// behavioural source's expression, and an evaluator of that expression in
// either dialect. It knows only what each simulator's manual gives its
// dialect (ngspice: `c ? a : b`, ==, pwr signed; LTspice: if(c, a, b) true
// above 0.5, pwrs signed, no ==), so a function or operator the dialect lacks
// is an error, and it computes with the same double operations as the
// simulators, so its results can be compared with PlateCurrent exactly.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/spicemodel.h"

namespace platograph::testing {

inline std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may have for bytes above 127. The length stays the same, so positions found in
    // the result hold in the original.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The parts of a model file.
struct SpiceModelFile {
    std::vector<std::string> lines;         // as written, continuation lines separate
    std::map<std::string, double> params;   // .param values, names in lower case
    std::string currentExpression;          // the text after "I=" of the behavioural source, joined
    std::string subcktLine;                 // ".subckt ..."
};

// Goes through the text once, line by line, and picks out what the tests need. Lines it does not
// know are kept in `lines` and otherwise passed over. If there are several behavioural sources,
// the last one's expression remains.
inline SpiceModelFile ReadSpiceModel(const std::string& text) {
    SpiceModelFile f;
    std::istringstream in(text);
    std::string line;
    // Points at the text a '+' line extends, and is null when there is none. Only the behavioural
    // source sets it, so a '+' after any other line, a .param line for instance, throws.
    std::string* continuing = nullptr;
    while (std::getline(in, line)) {
        f.lines.push_back(line);
        if (!line.empty() && line[0] == '+') {
            if (!continuing) throw std::runtime_error("continuation without a line: " + line);
            // Appends from index 1, which drops the '+' and adds no space: "a*b" followed by "+*c"
            // gives "a*b*c". A name or number split between two lines is therefore joined again.
            continuing->append(line, 1);
            continue;
        }
        continuing = nullptr;
        const std::string lower = Lower(line);
        if (lower.rfind(".subckt", 0) == 0) f.subcktLine = line;
        if (lower.rfind(".param ", 0) == 0) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) throw std::runtime_error("no '=' in " + line);
            // ".param " is 7 characters long. In ".param mu=15" the '=' is at 9, so the name is
            // the 2 characters from 7, "mu". A space before the '=' would become part of the name.
            const std::string name = Lower(line.substr(7, eq - 7));
            f.params[name] = std::strtod(line.c_str() + eq + 1, nullptr);
        }
        if (lower.rfind("b", 0) == 0) {
            // The search runs on the lower-case copy, but the expression is cut from the line as
            // written, because the parser matches node names such as G,K in upper case.
            const auto at = lower.find(" i=");
            if (at == std::string::npos) throw std::runtime_error("behavioural source without I=: " + line);
            f.currentExpression = line.substr(at + 3);
            continuing = &f.currentExpression;
        }
    }
    return f;
}

// A recursive descent parser that builds a tree once, followed by an evaluator that walks it for
// each pair of voltages. Each parsing method handles one level of precedence and calls the next
// tighter one: Conditional, Comparison, Additive, Multiplicative, Unary, Primary.
class SpiceExpression {
public:
    // Parses the whole text at once and throws if it cannot. Names are lowered before they are
    // looked up, so the keys of params must be in lower case, as ReadSpiceModel makes them.
    SpiceExpression(const std::string& text, SpiceDialect dialect, std::map<std::string, double> params)
        : text_(text), dialect_(dialect), params_(std::move(params)) {
        root_ = Conditional();
        Skip();
        // Text left over is an error. This is also what refuses a '?' in LTspice and a second
        // comparison, as in a > b > c.
        if (pos_ != text_.size()) Fail("trailing text");
    }

    // The expression's value for V(G,K) = eg and V(P,K) = ep.
    double operator()(double eg, double ep) const { return Eval(*root_, eg, ep); }

private:
    enum class Kind { Number, Eg, Ep, Neg, Add, Sub, Mul, Div, Ge, Le, Gt, Lt, Eq, Abs, Pow, If };
    struct Node {
        Kind kind;
        double value = 0;
        // Operands in the order written. For If, a is the condition, b the value when it holds and
        // c the value otherwise.
        std::unique_ptr<Node> a, b, c;
    };
    using Ptr = std::unique_ptr<Node>;

    static Ptr Make(Kind k, Ptr a = nullptr, Ptr b = nullptr, Ptr c = nullptr) {
        auto n = std::make_unique<Node>();
        n->kind = k;
        n->a = std::move(a);
        n->b = std::move(b);
        n->c = std::move(c);
        return n;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + " at " + std::to_string(pos_) + ": " + text_.substr(pos_, 40));
    }
    void Skip() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Moves past the token only if it comes next, and otherwise skips no more than blanks, so
    // callers can try one token after another. It compares characters, not whole words, and minds
    // their case.
    bool Accept(const std::string& token) {
        Skip();
        if (text_.compare(pos_, token.size(), token) != 0) return false;
        pos_ += token.size();
        return true;
    }
    void Expect(const std::string& token) {
        if (!Accept(token)) Fail("expected '" + token + "'");
    }
    bool Ngspice() const { return dialect_ == SpiceDialect::Ngspice; }

    // ngspice: c ? a : b (the lowest precedence, right to left)
    Ptr Conditional() {
        Ptr c = Comparison();
        if (!Ngspice()) return c;
        if (!Accept("?")) return c;
        // Both branches call Conditional again, so a ? b : c ? d : e is read as a ? b : (c ? d :
        // e).
        Ptr a = Conditional();
        Expect(":");
        Ptr b = Conditional();
        return Make(Kind::If, std::move(c), std::move(a), std::move(b));
    }
    Ptr Comparison() {
        Ptr left = Additive();
        // The two-character operators come first. With ">" ahead of ">=", the "=" would be left
        // over and the right side would fail to parse.
        const std::pair<const char*, Kind> ops[] = {{">=", Kind::Ge}, {"<=", Kind::Le}, {"==", Kind::Eq},
                                                    {">", Kind::Gt},  {"<", Kind::Lt}};
        for (const auto& [token, kind] : ops) {
            if (Accept(token)) {
                if (kind == Kind::Eq && !Ngspice()) Fail("LTspice has no ==");
                return Make(kind, std::move(left), Additive());
            }
        }
        return left;
    }
    Ptr Additive() {
        // The loop groups from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5. Sums of doubles depend on
        // their grouping, so an exact comparison of results needs this order as well.
        Ptr left = Multiplicative();
        for (;;) {
            if (Accept("+")) left = Make(Kind::Add, std::move(left), Multiplicative());
            else if (Accept("-")) left = Make(Kind::Sub, std::move(left), Multiplicative());
            else return left;
        }
    }
    Ptr Multiplicative() {
        Ptr left = Unary();
        for (;;) {
            Skip();
            // Has to come before the test for "*", which would take the first star and then report
            // only a missing term at the second.
            if (text_.compare(pos_, 2, "**") == 0) Fail("** is not used");
            if (Accept("*")) left = Make(Kind::Mul, std::move(left), Unary());
            else if (Accept("/")) left = Make(Kind::Div, std::move(left), Unary());
            else return left;
        }
    }
    Ptr Unary() {
        if (Accept("-")) return Make(Kind::Neg, Unary());
        return Primary();
    }
    Ptr Primary() {
        Skip();
        if (Accept("(")) {
            Ptr e = Conditional();
            Expect(")");
            return e;
        }
        // A sign never starts a number here, as Unary has taken it. The sign of an exponent is
        // read by strtod, so 1e-3 is one number and not a subtraction.
        if (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
            char* end = nullptr;
            auto n = Make(Kind::Number);
            n->value = std::strtod(text_.c_str() + pos_, &end);
            pos_ = static_cast<std::size_t>(end - text_.c_str());
            return n;
        }
        std::size_t start = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        if (start == pos_) Fail("expected a term");
        const std::string name = Lower(text_.substr(start, pos_ - start));
        if (name == "v") {
            Expect("(");
            Ptr n;
            // The node pair must be written exactly so, in upper case and without a blank inside,
            // though the V before it may be in either case.
            if (Accept("G,K")) n = Make(Kind::Eg);
            else if (Accept("P,K")) n = Make(Kind::Ep);
            else Fail("unknown voltage");
            Expect(")");
            return n;
        }
        if (name == "abs") {
            Expect("(");
            Ptr a = Conditional();
            Expect(")");
            return Make(Kind::Abs, std::move(a));
        }
        // Only the dialect's own name is taken. The other one falls through to the check for an
        // opening bracket below and is refused as a function.
        if (name == (Ngspice() ? "pwr" : "pwrs")) {
            Expect("(");
            Ptr a = Conditional();
            Expect(",");
            Ptr b = Conditional();
            Expect(")");
            return Make(Kind::Pow, std::move(a), std::move(b));
        }
        if (name == "if" && !Ngspice()) {
            Expect("(");
            Ptr c = Conditional();
            Expect(",");
            Ptr a = Conditional();
            Expect(",");
            Ptr b = Conditional();
            Expect(")");
            return Make(Kind::If, std::move(c), std::move(a), std::move(b));
        }
        Skip();
        // Tells a function the dialect lacks from a parameter that is not defined, which would
        // otherwise give the same message.
        if (pos_ < text_.size() && text_[pos_] == '(') Fail("function " + name + " is not in this dialect");
        const auto it = params_.find(name);
        if (it == params_.end()) Fail("unknown parameter " + name);
        auto n = Make(Kind::Number);
        // The parameter's value is copied into the tree, so evaluation needs no lookup by name.
        n->value = it->second;
        return n;
    }

    double Eval(const Node& n, double eg, double ep) const {
        switch (n.kind) {
            case Kind::Number: return n.value;
            case Kind::Eg: return eg;
            case Kind::Ep: return ep;
            case Kind::Neg: return -Eval(*n.a, eg, ep);
            case Kind::Add: return Eval(*n.a, eg, ep) + Eval(*n.b, eg, ep);
            case Kind::Sub: return Eval(*n.a, eg, ep) - Eval(*n.b, eg, ep);
            case Kind::Mul: return Eval(*n.a, eg, ep) * Eval(*n.b, eg, ep);
            case Kind::Div: return Eval(*n.a, eg, ep) / Eval(*n.b, eg, ep);
            // Comparisons give exactly 1.0 or 0.0, which both dialects' tests for a condition read
            // the same way.
            case Kind::Ge: return Eval(*n.a, eg, ep) >= Eval(*n.b, eg, ep) ? 1.0 : 0.0;
            case Kind::Le: return Eval(*n.a, eg, ep) <= Eval(*n.b, eg, ep) ? 1.0 : 0.0;
            case Kind::Gt: return Eval(*n.a, eg, ep) > Eval(*n.b, eg, ep) ? 1.0 : 0.0;
            case Kind::Lt: return Eval(*n.a, eg, ep) < Eval(*n.b, eg, ep) ? 1.0 : 0.0;
            case Kind::Eq: return Eval(*n.a, eg, ep) == Eval(*n.b, eg, ep) ? 1.0 : 0.0;
            case Kind::Abs: return std::fabs(Eval(*n.a, eg, ep));
            case Kind::Pow: {
                const double x = Eval(*n.a, eg, ep);
                const double y = Eval(*n.b, eg, ep);
                // LTspice: sgn(x)·|x|^y, 0 for a zero base; ngspice: x < 0 ? -(-x)^y : x^y
                if (!Ngspice() && x == 0.0) return 0.0;
                // The sign is taken out first because std::pow of a negative base with a
                // fractional exponent is NaN. For x = -4 and y = 1.5 the result is -(4^1.5) = -8.
                // A zero base with exponent 0 gives 1 in ngspice, while LTspice has already
                // returned 0.
                return x < 0.0 ? -std::pow(-x, y) : std::pow(x, y);
            }
            case Kind::If: {
                const double c = Eval(*n.a, eg, ep);
                // ngspice: any nonzero condition; LTspice: true above 0.5
                const bool taken = Ngspice() ? c != 0.0 : c > 0.5;
                // A condition of 0.3 takes the first branch in ngspice and the second in LTspice.
                // Only the chosen branch is evaluated.
                return taken ? Eval(*n.b, eg, ep) : Eval(*n.c, eg, ep);
            }
        }
        return 0;
    }

    std::string text_;
    SpiceDialect dialect_;
    std::map<std::string, double> params_;
    // The place reached in text_, used while parsing and in its error messages. Evaluation leaves
    // it alone, so one expression can be evaluated again and again.
    std::size_t pos_ = 0;
    Ptr root_;
};

}  // namespace platograph::testing
