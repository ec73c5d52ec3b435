#include "ui/rendercommand.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "design/inputs.h"
#include "design/stage.h"
#include "design/summary.h"
#include "export/curvedata.h"
#include "export/spicemodel.h"
#include "plot/bitmapexport.h"
#include "plot/curvedatasettings.h"
#include "plot/entries.h"
#include "plot/filesave.h"
#include "plot/stageitem.h"
#include "plot/picture.h"
#include "plot/usermessage.h"
#include "ui/exportmenu.h"
#include "ui/identity.h"
#include "ui/savebmp.h"
#include "ui/schematicform.h"

namespace platograph {

namespace {

constexpr const char* kUsage =
    "usage: platograph-render [--end-i N] [--step-v V] [--grid-lines N] [--end-v N] [--ra OHMS]"
    " [--bplus V] [--rk OHMS] [--imax] [--vmax] [--wp] [--rk-line] [--load-line] [--size WxH]"
    " [-o FILE.bmp] [--plot FILE.png] [--png FILE] [--scale R] [--svg FILE] [--pdf FILE] [--no-caption]"
    " [--csv FILE] [--spice FILE] [--spice-dialect ngspice|ltspice] [--readout X,Y]..."
    " [--stage [--rl OHMS|none] [--unbypassed] [--drive VPK]]";

// The largest plot side in pixels: a 600 dpi print 13 inches wide, drawn in
// about 6 s.
constexpr int kLargestSide = 8192;

struct BoxOption {
    const char* option;
    const char* name;  // the combo box's object name
    Entry entry;
};

constexpr BoxOption kBoxes[] = {
    {"--end-i", "CmbBxEndI", Entry::EndI},          {"--step-v", "CmbBxGridV", Entry::StepV},
    {"--grid-lines", "CmbBxGridLines", Entry::GridLines}, {"--end-v", "CmbBxEndV", Entry::EndV},
    {"--ra", "CmbBxRa", Entry::Ra},                 {"--bplus", "CmbBxBplus", Entry::Bplus},
    {"--rk", "CmbBxRk", Entry::Rk}};

constexpr std::pair<const char*, const char*> kToggles[] = {
    {"--imax", "SpdBtnImax"}, {"--vmax", "SpdBtnVmax"},         {"--wp", "SpdBtnWp"},
    {"--rk-line", "SpdBtnRk"}, {"--load-line", "SpdBtnLoadLine"}};

struct BoxText {
    QString name;  // combo box name
    Entry entry;
    QString text;  // as typed
};

struct Options {
    bool help = false;
    std::vector<BoxText> boxes;
    std::vector<QString> toggles;  // toolbar buttons to switch on
    QSize size{462, 224};
    double scale = 1;  // --scale: device pixels per plot pixel of --plot and --png, 1 to 8
    QString bmp;
    QString png;  // --plot: the bare plot area
    QString picturePng;  // --png: the picture with axis texts and caption
    QString svg;
    QString pdf;
    bool caption = true;  // --no-caption switches the pictures' caption line off
    QString csv;
    QString spice;
    SpiceDialect dialect = SpiceDialect::Ngspice;
    std::vector<QPoint> readouts;
    // The stage designer: its summary printed, its marks on the pictures.
    bool stage = false;
    std::string rl = "none";  // as typed: ohms or none
    bool unbypassed = false;
    std::string drive = "1";  // V peak, as typed
    std::vector<std::string> stageOnly;  // designer options given, for the check that --stage is too

    // Every file to write, with the option that named it.
    std::vector<std::pair<const char*, QString>> Targets() const {
        const std::pair<const char*, const QString*> named[] = {
            {"-o", &bmp},   {"--plot", &png}, {"--png", &picturePng}, {"--svg", &svg},
            {"--pdf", &pdf}, {"--csv", &csv}, {"--spice", &spice}};
        std::vector<std::pair<const char*, QString>> targets;
        for (const auto& [option, name] : named)
            if (!name->isEmpty()) targets.emplace_back(option, *name);
        return targets;
    }
};

struct BadOption {
    std::string why;
};

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "AxB" with two integers.
std::optional<std::pair<int, int>> ParsePair(std::string_view text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    const auto a = ParseInt(text.substr(0, at));
    const auto b = ParseInt(text.substr(at + 1));
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

// A file name exactly as the platform's bytes give it; a name that would not
// come back to the same bytes is refused rather than another file written.
QString FileName(const std::string& option, const std::string& bytes) {
    if (bytes.empty()) throw BadOption{"option " + option + " needs a file name"};
    const QString name = QFile::decodeName(QByteArray::fromStdString(bytes));
    if (QFile::encodeName(name).toStdString() != bytes)
        throw BadOption{"the file name given to " + option + " is not valid in this locale"};
    return name;
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    // Help wins wherever it stands.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            options.help = true;
            return options;
        }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        auto value = [&]() -> std::string {
            std::string text;
            if (inlineValue) {
                text = *inlineValue;
            } else {
                if (i + 1 >= args.size()) throw BadOption{"option " + name + " needs a value"};
                text = args[++i];
            }
            // Most likely a forgotten value followed by the next option.
            if (text.rfind("--", 0) == 0) throw BadOption{"option " + name + " needs a value, not '" + text + "'"};
            return text;
        };
        bool known = false;
        for (const BoxOption& box : kBoxes)
            if (name == box.option) {
                options.boxes.push_back(
                    BoxText{QString::fromLatin1(box.name), box.entry, QString::fromStdString(value())});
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
            if (!wh || wh->first < 1 || wh->second < 1 || wh->first > kLargestSide || wh->second > kLargestSide)
                throw BadOption{"bad plot size '" + text + "' (WxH, 1 to " + std::to_string(kLargestSide) +
                                " pixels each)"};
            options.size = QSize(wh->first, wh->second);
        } else if (name == "--scale") {
            const std::string text = value();
            double scale = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
            if (ec != std::errc() || end != text.data() + text.size() || !(scale >= 1 && scale <= 8))
                throw BadOption{"bad scale '" + text + "' (a number from 1 to 8)"};
            options.scale = scale;
        } else if (name == "-o") {
            options.bmp = FileName(name, value());
        } else if (name == "--plot") {
            options.png = FileName(name, value());
        } else if (name == "--stage" || name == "--unbypassed") {
            if (inlineValue) throw BadOption{"option " + name + " takes no value"};
            (name == "--stage" ? options.stage : options.unbypassed) = true;
            if (name != "--stage") options.stageOnly.push_back(name);
        } else if (name == "--rl" || name == "--drive") {
            (name == "--rl" ? options.rl : options.drive) = value();
            options.stageOnly.push_back(name);
        } else if (name == "--png") {
            options.picturePng = FileName(name, value());
        } else if (name == "--svg") {
            options.svg = FileName(name, value());
        } else if (name == "--pdf") {
            options.pdf = FileName(name, value());
        } else if (name == "--no-caption") {
            if (inlineValue) throw BadOption{"option " + name + " takes no value"};
            options.caption = false;
        } else if (name == "--csv") {
            options.csv = FileName(name, value());
        } else if (name == "--spice") {
            options.spice = FileName(name, value());
        } else if (name == "--spice-dialect") {
            const std::string text = value();
            const auto dialect = ParseSpiceDialect(text);
            if (!dialect) throw BadOption{"unknown SPICE dialect '" + text + "' (ngspice or ltspice)"};
            options.dialect = *dialect;
        } else if (name == "--readout") {
            const std::string text = value();
            const auto xy = ParsePair(text, ',');
            if (!xy) throw BadOption{"bad readout point '" + text + "' (X,Y)"};
            // Points off the plot are allowed: a held mouse button reports them too.
            options.readouts.emplace_back(xy->first, xy->second);
        } else {
            throw BadOption{"unknown option '" + args[i] + "'"};
        }
    }
    if (!options.stage && !options.stageOnly.empty())
        throw BadOption{"option " + options.stageOnly.front() + " needs --stage"};
    const auto scaled = [&](int side) { return std::lround(side * options.scale); };
    if (scaled(options.size.width()) > kLargestSide || scaled(options.size.height()) > kLargestSide)
        throw BadOption{"the plot size times the scale exceeds " + std::to_string(kLargestSide) + " pixels"};
    const auto targets = options.Targets();
    for (std::size_t a = 0; a < targets.size(); ++a)
        for (std::size_t b = a + 1; b < targets.size(); ++b) {
            const QFileInfo first(targets[a].second), second(targets[b].second);
            if (first.absoluteFilePath() == second.absoluteFilePath() ||
                (first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath()))
                throw BadOption{std::string(targets[a].first) + " and " + targets[b].first + " name the same file"};
        }
    return options;
}

// Entries the window takes as "still typing" draw nothing there; a command
// line that gives one has asked for no picture at all.
std::optional<std::string> NullEntry(const Options& options) {
    for (const BoxText& box : options.boxes) {
        std::string text = box.text.toStdString();
        std::replace(text.begin(), text.end(), ',', '.');
        if (IsNullEntry(text)) return StillTypedMessage(box.entry);
    }
    return std::nullopt;
}

QByteArray EncodePng(const QImage& plot) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 80 is zlib's fastest level: the default spends most of a large
    // plot's time compressing for files a few per cent smaller.
    if (!plot.save(&buffer, "PNG", 80)) throw SaveError("Stream write error");
    return bytes;
}

class Command {
public:
    Command(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    int Run(const Options& options) {
        if (const auto null = NullEntry(options)) return Fail(QString::fromStdString(*null));
        TSchematicForm::SetErrorBoxForTests([this](const QString& message) { errors_.push_back(message); });
        struct Restore {
            ~Restore() { TSchematicForm::SetErrorBoxForTests({}); }
        } restore;
        return Render(options);
    }

private:
    // The message as the window's error box shows it: a full stop appended
    // when its last character sorts after ".".
    int Fail(const QString& brief) {
        const QString message = WithFullStop(brief);
        std::fprintf(err_, "%s\n", message.toLocal8Bit().constData());
        std::fflush(err_);
        return 1;
    }
    int FailWithErrors() { return Fail(errors_.join(QLatin1Char('\n'))); }

    int Render(const Options& options) {
        // Every target is checked before anything is drawn or written.
        for (const auto& target : options.Targets()) {
            try {
                CheckSaveTarget(target.second);
            } catch (const SaveError& error) {
                return Fail(QString::fromUtf8(error.what()));
            }
        }

        TSchematicForm form;
        // Nothing is painted on a screen: no window surface as large as the plot.
        form.setUpdatesEnabled(false);
        form.show();
        QCoreApplication::processEvents();
        if (!errors_.isEmpty()) return FailWithErrors();

        // The window grows or shrinks by what the plot area lacks or has too much.
        auto* paintBox = form.findChild<QWidget*>(QStringLiteral("PaintBox1"));
        if (paintBox == nullptr) return Fail(QStringLiteral("The window has no plot area"));
        for (int attempt = 0; attempt < 3 && paintBox->size() != options.size; ++attempt) {
            form.resize(form.size() + (options.size - paintBox->size()));
            QCoreApplication::processEvents();
            if (!errors_.isEmpty()) return FailWithErrors();
        }
        if (paintBox->size() != options.size)
            return Fail(QStringLiteral("The plot area cannot be made %1x%2 pixels")
                            .arg(options.size.width())
                            .arg(options.size.height()));

        // As if typed and clicked; each change redraws. Only the settings as a
        // whole count: the final redraw below reports what is refused.
        for (const BoxText& box : options.boxes) {
            auto* combo = form.findChild<QComboBox*>(box.name);
            if (combo != nullptr) combo->setEditText(box.text);
        }
        for (const QString& name : options.toggles) {
            auto* button = form.findChild<QToolButton*>(name);
            if (button != nullptr && !button->isChecked()) button->click();
        }
        errors_.clear();
        if (options.scale != 1) form.SetPlotScale(options.scale);
        errors_.clear();
        if (!form.Guarded([&] { form.DrawGridLines(); })) return FailWithErrors();
        if (options.stage) {
            if (const int status = Stage(options, form); status != 0) return status;
        }

        for (const QPoint& p : options.readouts) {
            // Plot points, like the pointer's, become device pixels of the plot image.
            const auto device = [&](int v) { return static_cast<int>(std::lround(v * options.scale)); };
            if (!form.Guarded([&] { form.PaintBox1MouseMove(device(p.x()), device(p.y())); }))
                return FailWithErrors();
            const QByteArray line = form.StatusText().toUtf8() + '\n';
            std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out_);
        }
        if (std::fflush(out_) != 0 || std::ferror(out_)) return Fail(QStringLiteral("Stream write error"));

        // All files or none: both encoded in memory, then written together.
        std::vector<std::pair<QString, QByteArray>> files;
        const bool encoded = form.Guarded([&] {
            if (!options.bmp.isEmpty()) {
                // What Save BMP writes: the picture of the current plot.
                form.DrawGridLines();
                files.emplace_back(options.bmp,
                                   EncodeBmp8(BuildSavePicture(form.LogicalPlotImage(), form.LabelCaptions())));
                if (files.back().second.isEmpty()) throw SaveError("Stream write error");
            }
            if (!options.png.isEmpty()) files.emplace_back(options.png, EncodePng(form.PlotImage()));
            // The pictures and the curve data of the plot as it stands after the redraw.
            PictureSettings picture = WindowPictureSettings(form);
            picture.caption = options.caption;
            if (!options.picturePng.isEmpty())
                files.emplace_back(options.picturePng, PicturePng(picture, options.scale));
            if (!options.svg.isEmpty()) files.emplace_back(options.svg, PictureSvg(picture));
            if (!options.pdf.isEmpty()) files.emplace_back(options.pdf, PicturePdf(picture));
            if (!options.csv.isEmpty())
                files.emplace_back(options.csv, QByteArray::fromStdString(CurveDataCsv(
                                                    CurveDataSettingsOf(form.State(), form.OverlayStates()))));
            if (!options.spice.isEmpty())
                files.emplace_back(options.spice, QByteArray::fromStdString(SpiceModelText(
                                                      form.State().Model, options.dialect,
                                                      ProgramVersion().toStdString())));
        });
        if (!encoded) return FailWithErrors();
        if (!files.empty() && !form.Guarded([&] { SaveFilesWhole(files); })) return FailWithErrors();
        return 0;
    }

    // The stage of the window's settings: its summary to out, and its marks
    // over the plot from here on.
    int Stage(const Options& options, TSchematicForm& form) {
        const PlotState& state = form.State();
        std::string summary;
        try {
            StageCircuit circuit;
            circuit.Bplus = state.Bplus;
            circuit.Ra = state.Ra;
            circuit.Rk = state.Rk;
            circuit.RL = ParseLoadText(options.rl);
            circuit.Bypassed = !options.unbypassed;
            design_ = DesignStage(circuit, ParseDriveText(options.drive), state.Model);
            summary = FormatStageSummary(*design_);
        } catch (const std::exception& error) {
            return Fail(QString::fromUtf8(error.what()));
        }
        std::fwrite(summary.data(), 1, summary.size(), out_);
        if (options.Targets().empty()) return 0;
        form.SetPlotItems({std::make_shared<const StageItem>(*design_)});
        if (!form.Guarded([&] { form.DrawGridLines(); })) return FailWithErrors();
        return 0;
    }

    std::FILE* out_;
    std::FILE* err_;
    QStringList errors_;
    std::optional<StageDesign> design_;
};

}  // namespace

void PrepareRenderEnvironment() {
    // Pictures are drawn at 96 dpi and scale 1 whatever the desktop says.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_USE_PHYSICAL_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                             "QT_DEVICE_PIXEL_RATIO"})
        qunsetenv(name);
    // No display needed: the window lives on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const BadOption& bad) {
        std::fprintf(err, "platograph-render: %s\n%s\n", bad.why.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fprintf(out, "%s\n", kUsage);
        return std::fflush(out) == 0 ? 0 : 1;
    }
    return Command(out, err).Run(options);
}

}  // namespace platograph
