// platograph-render: the main window without a screen. Sets the entry boxes and
// overlay toggles from the command line, then writes the Save BMP picture, the
// bare plot and cursor readouts. Writes nothing but the files it is given.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QSaveFile>
#include <QToolButton>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/identity.h"
#include "ui/savebmp.h"
#include "ui/schematicform.h"

namespace {

using namespace platograph;

constexpr const char* kUsage =
    "usage: platograph-render [--end-i N] [--step-v V] [--grid-lines N] [--end-v N] [--ra OHMS]"
    " [--bplus V] [--rk OHMS] [--imax] [--vmax] [--wp] [--rk-line] [--load-line] [--size WxH]"
    " [-o FILE.bmp] [--plot FILE.png] [--readout X,Y]...";

// The bad plot size message in ParseOptions spells this number out as text, so the two must be
// changed together.
constexpr int kLargestSide = 16384;

// What ParseOptions hands to Render. An empty bmp or png means that picture was not asked for,
// which is why ParseOptions refuses an empty file name.
struct Options {
    // Kept in command line order, repeats included. Render sets them in turn, so the last text
    // given for a box is the one that stays.
    std::vector<std::pair<QString, QString>> boxes;  // combo box name, text as typed
    std::vector<QString> toggles;                    // toolbar buttons to switch on
    QSize size{462, 224};
    QString bmp;
    QString png;
    std::vector<QPoint> readouts;
};

// Thrown while parsing and caught in main, which prints why with the usage text and exits with
// status 2.
struct BadOption {
    std::string why;
};

// The whole text must be one integer: from_chars stops at the first character it cannot use, so
// the end check refuses "12a". Empty text, a leading space or plus sign and a value too large for
// int give nullopt too; a minus sign is accepted.
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "AxB" with two integers.
std::optional<std::pair<int, int>> ParsePair(std::string_view text, char separator) {
    // Splits at the first separator: "462x224" gives 462 and 224, while "462x224x1" leaves "224x1"
    // for the second number, which ParseInt refuses.
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    const auto a = ParseInt(text.substr(0, at));
    const auto b = ParseInt(text.substr(at + 1));
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

Options ParseOptions(const std::vector<std::string>& args) {
    // The second names are looked up by findChild in Render, which skips a name it does not find,
    // so a misspelling here would go unreported. The texts themselves are not checked while
    // parsing.
    static const std::pair<const char*, const char*> kBoxes[] = {
        {"--end-i", "CmbBxEndI"}, {"--step-v", "CmbBxGridV"}, {"--grid-lines", "CmbBxGridLines"},
        {"--end-v", "CmbBxEndV"}, {"--ra", "CmbBxRa"},        {"--bplus", "CmbBxBplus"},
        {"--rk", "CmbBxRk"}};
    static const std::pair<const char*, const char*> kToggles[] = {
        {"--imax", "SpdBtnImax"},     {"--vmax", "SpdBtnVmax"},          {"--wp", "SpdBtnWp"},
        {"--rk-line", "SpdBtnRk"}, {"--load-line", "SpdBtnLoadLine"}};

    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign, so "--plot=a=b.png" gives the value "a=b.png". Names
        // with a single dash are not split: "-o=x" ends as an unknown option.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        // Without an inline value this takes the next argument and moves i past it, so the loop
        // does not read it as an option. Call it at most once per option, or a second argument is
        // swallowed.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw BadOption{"option " + name + " needs a value"};
            return args[++i];
        };
        bool known = false;
        for (const auto& [option, box] : kBoxes)
            if (name == option) {
                options.boxes.emplace_back(QString::fromLatin1(box), QString::fromStdString(value()));
                known = true;
            }
        for (const auto& [option, button] : kToggles)
            if (name == option) {
                if (inlineValue) throw BadOption{"option " + name + " takes no value"};
                options.toggles.push_back(QString::fromLatin1(button));
                known = true;
            }
        if (known) continue;
        if (name == "--size") {
            const std::string text = value();
            const auto wh = ParsePair(text, 'x');
            // The test of wh comes first because the later ones dereference it.
            if (!wh || wh->first < 1 || wh->second < 1 || wh->first > kLargestSide || wh->second > kLargestSide)
                throw BadOption{"bad plot size '" + text + "' (WxH, 1 to 16384 pixels each)"};
            options.size = QSize(wh->first, wh->second);
        } else if (name == "-o") {
            options.bmp = QString::fromStdString(value());
            if (options.bmp.isEmpty()) throw BadOption{"option -o needs a file name"};
        } else if (name == "--plot") {
            options.png = QString::fromStdString(value());
            if (options.png.isEmpty()) throw BadOption{"option --plot needs a file name"};
        } else if (name == "--readout") {
            const std::string text = value();
            const auto xy = ParsePair(text, ',');
            if (!xy) throw BadOption{"bad readout point '" + text + "' (X,Y)"};
            // Points off the plot are allowed: a held mouse button reports them too.
            options.readouts.emplace_back(xy->first, xy->second);
        } else {
            // Prints args[i] rather than name, which has lost any "=value" part. The index still
            // points at the option because value() was not called on this path.
            throw BadOption{"unknown option '" + args[i] + "'"};
        }
    }
    return options;
}

// The bare plot as a PNG file, written whole or not at all.
void SavePlotPng(const QImage& plot, const QString& fileName) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw SaveError("Cannot create file " + QFileInfo(fileName).absoluteFilePath().toStdString());
    // QSaveFile writes to a temporary file and puts it in place on commit, so commit runs only
    // after the image was fully encoded. On failure an existing file of that name keeps its old
    // content.
    if (!plot.save(&file, "PNG") || !file.commit()) {
        file.cancelWriting();
        throw SaveError("Stream write error");
    }
}

// Stops Qt's own warnings from mixing with the program's messages on stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || type == QtCriticalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Returns the exit status: 0 when done, 1 at the first failure. Readouts come before the pictures,
// so a refused readout leaves no file written.
int Render(const Options& options) {
    QStringList errors;
    TSchematicForm::SetErrorBoxForTests([&errors](const QString& message) { errors.push_back(message); });
    TSchematicForm form;
    form.show();
    // Lets the pending layout run, so that the plot area has its real size before it is measured.
    QCoreApplication::processEvents();

    // The window grows or shrinks by what the plot area lacks or has too much.
    auto* paintBox = form.findChild<QWidget*>(QStringLiteral("PaintBox1"));
    if (paintBox == nullptr) {
        std::fprintf(stderr, "The window has no plot area\n");
        return 1;
    }
    // With a 700x500 window, a 500x300 plot area and 462x224 wanted, the window becomes 662x424.
    // The layout may not pass the change on one to one, so the difference is measured again, up to
    // three times.
    for (int attempt = 0; attempt < 3 && paintBox->size() != options.size; ++attempt) {
        form.resize(form.size() + (options.size - paintBox->size()));
        QCoreApplication::processEvents();
    }
    if (paintBox->size() != options.size) {
        std::fprintf(stderr, "The plot area cannot be made %dx%d pixels\n", options.size.width(),
                     options.size.height());
        return 1;
    }

    // As if typed and clicked; each change redraws. Only the settings as a
    // whole count: the final redraw below reports what is refused.
    for (const auto& [name, text] : options.boxes) {
        auto* box = form.findChild<QComboBox*>(name);
        if (box != nullptr) box->setEditText(text);
    }
    for (const QString& name : options.toggles) {
        auto* button = form.findChild<QToolButton*>(name);
        // The isChecked test keeps a toggle given twice from being clicked off again.
        if (button != nullptr && !button->isChecked()) button->click();
    }
    // Messages left from the single changes would also make the Save BMP step below count as
    // failed, since it judges by this list.
    errors.clear();
    if (!form.Guarded([&] { form.DrawGridLines(); })) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.join(QLatin1Char('\n'))));
        return 1;
    }

    for (const QPoint& p : options.readouts) {
        if (!form.Guarded([&] { form.PaintBox1MouseMove(p.x(), p.y()); })) {
            std::fprintf(stderr, "%s\n", qPrintable(errors.join(QLatin1Char('\n'))));
            return 1;
        }
        std::printf("%s\n", form.StatusText().toUtf8().constData());
    }
    // When stdout is a pipe or file it is buffered; flushing here puts the readouts out before any
    // message about a failed write.
    std::fflush(stdout);

    if (!options.bmp.isEmpty()) {
        // The Save BMP button with the dialog answered by the command line.
        SetSaveFileNameProvider([&](QWidget*, const SaveDialogSettings&) { return options.bmp; });
        form.Guarded([&] { form.SpeedButton2Click(); });
        // The provider refers to this function's options, so it is removed as soon as the click is
        // done.
        SetSaveFileNameProvider({});
        if (!errors.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(errors.join(QLatin1Char('\n'))));
            return 1;
        }
    }
    // Runs after the BMP is written, so a failure here leaves that file in place.
    if (!options.png.isEmpty() && !form.Guarded([&] { SavePlotPng(form.PlotImage(), options.png); })) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.join(QLatin1Char('\n'))));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With argc of 0 there is no program name to skip, and the range stays empty.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Help is looked for before parsing, so it wins over bad options and even where "-h" stands as
    // another option's value.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::printf("%s\n", kUsage);
            return 0;
        }
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const BadOption& bad) {
        std::fprintf(stderr, "platograph-render: %s\n%s\n", bad.why.c_str(), kUsage);
        return 2;
    }

    // No display needed: the window lives on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the QApplication is made, so warnings from its start are filtered as well.
    qInstallMessageHandler(QuietMessages);
    // Qt gets just a program name, so it cannot take any of the user's arguments as its own.
    // QApplication keeps references to argc and argv, so these locals are declared before it and
    // outlive it.
    int qtArgc = 1;
    char name[] = "platograph-render";
    char* qtArgv[] = {name, nullptr};
    QApplication app(qtArgc, qtArgv);
    SetApplicationIdentity();
    return Render(options);
}
