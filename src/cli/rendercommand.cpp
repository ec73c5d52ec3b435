// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/rendercommand.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "cli/options.h"
#include "cli/requestdesign.h"
#include "design/inputs.h"
#include "design/stage.h"
#include "design/summary.h"
#include "export/curvedata.h"
#include "export/spicemodel.h"
#include "output/bitmapexport.h"
#include "output/curvedatasettings.h"
#include "output/filesave.h"
#include "output/identity.h"
#include "output/picture.h"
#include "plot/rastercanvas.h"
#include "plot/readout.h"
#include "plot/plotitem.h"
#include "plot/measureditem.h"
#include "plot/stageitem.h"
#include "fit/fit.h"
#include "fit/match.h"
#include "fit/reportlines.h"
#include "fit/tubefile.h"
#include "plot/textentries.h"
#include "output/usermessage.h"

namespace platograph {

namespace {

constexpr const char* kProgram = "platograph-render";

// A refusal that ends the run with exit status 1; what() is the message
// without the program's name.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard output that cannot be written: the reason is taken at the failing
// write itself, before anything else can change errno.
[[noreturn]] void StandardOutputError(int error) {
    throw SaveError("Stream write error", std::string("standard output: ") + std::strerror(error != 0 ? error : EIO));
}

void WriteOut(std::FILE* out, const char* data, std::size_t size) {
    errno = 0;
    if (std::fwrite(data, 1, size, out) != size) StandardOutputError(errno);
}

void WriteOut(std::FILE* out, const std::string& text) { WriteOut(out, text.data(), text.size()); }

void FlushOut(std::FILE* out) {
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out)) StandardOutputError(errno);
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

// A message with its full stop, as the window's error box shows it.
std::string Sentence(const char* message) { return WithFullStop(QString::fromUtf8(message)).toStdString(); }

bool Writes(const RenderRequest& request, OutputKind kind) {
    for (const RequestedOutput& output : request.outputs)
        if (output.kind == kind) return true;
    return false;
}

class Command {
public:
    Command(const RenderRequest& request, std::FILE* out, std::FILE* err)
        : request_(request), out_(out), err_(err), boxes_(request.texts) {}

    void Run() {
        CheckEntryLengths();
        // Every target is checked before anything is drawn or written.
        for (const RequestedOutput& output : request_.outputs)
            if (!output.ToStandardOutput()) CheckSaveTarget(output.fileName);

        UseTube();
        Fit();
        Match();
        Redraw();
        if (request_.stage) Stage();
        Measured();
        Readouts();
        WriteFiles();
    }

private:
    // A measured file's sample, its faults refused with their message.
    static Sample Read(const std::string& file) {
        try {
            return ReadMeasurementFile(file);
        } catch (const MeasureError& e) {
            throw Refusal(e.what());
        }
    }

    // --tube: the plot, the readout, the stage and every export use its name,
    // constants and limits; --design's tube where neither --tube nor --fit is given.
    void UseTube() {
        if (request_.loaded && request_.tube.empty() && request_.fit.empty()) state_.Tube = request_.loaded->Tube;
        if (request_.tube.empty()) return;
        try {
            state_.Tube = TubeOf(ReadTubeFileAt(request_.tube));
        } catch (const TubeFileError& e) {
            throw Refusal(e.what());
        }
    }

    // --fit: the fitted tube becomes the command's tube (the plot, the
    // readout, the stage and every export use it); the figures and constants
    // go to out (to err when --tube-out is standard output), the tube file is
    // written with the other outputs.
    void Fit() {
        if (request_.fit.empty()) return;
        const Sample sample = Read(request_.fit);
        FitReport report;
        try {
            report = FitSample(sample);
        } catch (const FitError& e) {
            throw Refusal(e.what());
        }
        const TubeFile tube{report.TubeName, report.Model, sample.FileName, report.Points, report.RmsMa, report.MaxMa};
        try {
            if (Writes(request_, OutputKind::Tube)) tubeFileText_ = TubeFileText(tube);
        } catch (const TubeFileError& e) {
            throw Refusal(e.what());
        }
        state_.Tube = TubeOf(tube);
        (WritesToStandardOutput(OutputKind::Tube) ? toErr_ : toOut_) += FitReportLines(report);
    }

    bool WritesToStandardOutput(OutputKind kind) const {
        for (const RequestedOutput& output : request_.outputs)
            if (output.kind == kind && output.ToStandardOutput()) return true;
        return false;
    }

    // --match: both samples fitted and compared, the figures to out.
    void Match() {
        if (request_.match.empty()) return;
        const Sample a = Read(request_.match[0]), b = Read(request_.match[1]);
        std::optional<MatchRegion> region;
        if (!request_.region.empty())
            region = MatchRegion{request_.region[0], request_.region[1], request_.region[2], request_.region[3]};
        try {
            const MatchReport report = MatchSamples(a, b, {request_.atPlateV, request_.atPlateMa}, region);
            toOut_ += MatchReportLines(report);
        } catch (const FitError& e) {
            throw Refusal(e.what());
        }
    }

    // --measured: each sample's points over the plot, after the stage's marks;
    // --design's samples first.
    void Measured() {
        if (request_.loaded) samples_ = request_.loaded->Samples;
        for (const std::string& file : request_.measured) samples_.push_back(Read(file));
        PlotItems added;
        for (const Sample& sample : samples_) {
            const MarkerShape shape = added.size() % 2 == 0 ? MarkerShape::Square : MarkerShape::Diamond;
            added.push_back(std::make_shared<const MeasuredItem>(sample, shape));
        }
        if (added.empty()) return;
        if (raster_ != nullptr) DrawPlotItems(added, state_, *raster_);
        items_.insert(items_.end(), added.begin(), added.end());
    }

    void CheckEntryLengths() const {
        for (Entry box : kAllEntries) {
            try {
                CheckEntryLength(box, static_cast<std::size_t>(QString::fromStdString(boxes_.Text(box)).size()));
            } catch (const ConvertError& error) {
                throw Refusal(EntryOptionName(box) + ": " + Sentence(error.what()));
            }
        }
    }

    // The one redraw, on a plot image of the asked size in device pixels when
    // a picture of it is written, else on a canvas that only has the size.
    void Redraw() {
        const auto device = [&](std::int32_t side) { return static_cast<std::int32_t>(std::lround(side * request_.scale)); };
        if (Writes(request_, OutputKind::Bmp) || Writes(request_, OutputKind::PlotPng)) {
            auto raster = std::make_unique<RasterCanvas>();
            raster->Resize(device(request_.width), device(request_.height));
            raster->SetScale(request_.scale);
            raster_ = raster.get();
            canvas_ = std::move(raster);
        } else {
            canvas_ = std::make_unique<NullCanvas>(device(request_.width), device(request_.height));
        }
        std::optional<Entry> typed;
        try {
            if (!platograph::Redraw(state_, boxes_, labels_, *canvas_, request_.overlays)) typed = BoxStillBeingTyped(boxes_);
        } catch (const EntryConvertError& error) {
            throw Refusal(EntryOptionName(error.Box()) + ": " + Sentence(error.what()));
        }
        if (typed)
            throw Refusal(EntryOptionName(*typed) + ": " + StillTypedReason(request_.texts[static_cast<std::size_t>(*typed)]));
    }

    // The stage of the boxes' B+, Ra and Rk: its summary to out, its marks
    // over the plot.
    void Stage() {
        StageSettings settings = StageSettingsOf(request_.topology, state_.Bplus, state_.Ra, state_.Rk);
        std::string driveText = FindStageInput("drive")->Default;
        for (const auto& [option, text] : request_.stageInputs) {
            try {
                FindStageInput(option.substr(2))->Apply(text, settings);
            } catch (const std::exception& error) {
                throw Refusal(option + ": " + Sentence(error.what()));
            }
            if (option == "--drive") driveText = text;
        }
        const double drive = ParseDriveText(driveText);  // checked above
        const StageDesign design = DesignStage(settings, drive, state_.Tube);
        toOut_ += FormatStageSummary(design);
        items_.push_back(std::make_shared<const StageItem>(design));
        if (raster_ != nullptr) DrawPlotItems(items_, state_, *raster_);
    }

    void Readouts() {
        for (const auto& [x, y] : request_.readouts) {
            // Plot points, like the pointer's, become device pixels of the plot image.
            const auto device = [&](int v) { return static_cast<std::int32_t>(std::lround(v * request_.scale)); };
            toOut_ += CursorReadoutLine(state_, device(x), device(y), canvas_->Height()) + "\n";
        }
    }

    // The plot at scale 1, as Save BMP pictures it.
    QImage LogicalPlotImage() {
        if (request_.scale == 1.0) return raster_->Image();
        RasterCanvas canvas(request_.width, request_.height);
        PlotState state = state_;
        TextEntryBoxes boxes = boxes_;
        DiscardingLabels labels;
        if (platograph::Redraw(state, boxes, labels, canvas, request_.overlays)) DrawPlotItems(items_, state, canvas);
        return canvas.Image();
    }

    QByteArray Bytes(OutputKind kind) {
        PictureSettings picture;
        picture.texts = boxes_.Texts();
        picture.overlays = request_.overlays;
        picture.tube = state_.Tube;
        picture.plotWidth = request_.width;
        picture.plotHeight = request_.height;
        picture.caption = request_.caption;
        picture.items = items_;
        switch (kind) {
            case OutputKind::Bmp: {
                // What Save BMP writes: the picture of the current plot.
                const QByteArray bytes = EncodeBmp8(
                    BuildSavePicture(LogicalPlotImage(), WindowLabelCaptions(labels_.current, labels_.voltage)));
                if (bytes.isEmpty()) throw SaveError("Stream write error");
                return bytes;
            }
            case OutputKind::PlotPng: return EncodePng(raster_->Image());
            case OutputKind::PicturePng: return PicturePng(picture, request_.scale);
            case OutputKind::Svg: return PictureSvg(picture);
            case OutputKind::Pdf: return PicturePdf(picture);
            case OutputKind::Csv:
                return QByteArray::fromStdString(CurveDataCsv(CurveDataSettingsOf(state_, request_.overlays)));
            case OutputKind::Spice:
                return QByteArray::fromStdString(
                    SpiceModelText(state_.Tube, request_.dialect, ProgramVersion().toStdString()));
            case OutputKind::Tube: return QByteArray::fromStdString(tubeFileText_);
            case OutputKind::Design:
                try {
                    return QByteArray::fromStdString(WriteDesign(DesignOfRequest(request_, state_.Tube, samples_)));
                } catch (const DesignFileError& e) {
                    throw Refusal(std::string("--save-design: ") + e.what());
                }
        }
        return {};
    }

    // All files or none: every one made in memory, then written together,
    // the tube file among them; what goes to out and err (the figures, the
    // summary, the readout lines, an output to "-") goes first.
    void WriteFiles() {
        std::vector<std::pair<QString, QByteArray>> files;
        QByteArray standardOutput;
        for (const RequestedOutput& output : request_.outputs) {
            QByteArray bytes = Bytes(output.kind);
            if (output.ToStandardOutput())
                standardOutput = std::move(bytes);
            else
                files.emplace_back(output.fileName, std::move(bytes));
        }
        if (!toErr_.empty()) {
            std::fwrite(toErr_.data(), 1, toErr_.size(), err_);
            std::fflush(err_);
        }
        WriteOut(out_, toOut_);
        WriteOut(out_, standardOutput.constData(), static_cast<std::size_t>(standardOutput.size()));
        FlushOut(out_);
        if (!files.empty()) SaveFilesWhole(files);
    }

    const RenderRequest& request_;
    std::FILE* out_;
    std::FILE* err_;
    std::string toOut_, toErr_;  // text for out and err, written with the files
    std::string tubeFileText_;   // --tube-out's file
    TextEntryBoxes boxes_;
    AxisLabelTexts labels_;
    PlotState state_;
    std::unique_ptr<Canvas> canvas_;
    RasterCanvas* raster_ = nullptr;  // canvas_ when it is a plot image
    PlotItems items_;  // over the plot: the stage designer's marks with --stage
    std::vector<Sample> samples_;  // drawn over the plot: --design's, then --measured's
};

void Say(std::FILE* err, const std::string& message) {
    std::fprintf(err, "%s: %s\n", kProgram, message.c_str());
    std::fflush(err);
}

}  // namespace

void PrepareRenderEnvironment() {
    // Pictures are drawn at 96 dpi and scale 1 whatever the desktop says.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_USE_PHYSICAL_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY",
                             "QT_DEVICE_PIXEL_RATIO"})
        qunsetenv(name);
    // No display needed: the fonts come from the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool AnswersWithoutDrawing(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h" || a == "--version" || a == "--bash-completion") return true;
    }
    return args.empty();
}

int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    RenderRequest request;
    try {
        request = ParseRenderArguments(args);
        if (!request.design.empty() && !request.help && !request.version && !request.completion) {
            DesignDocument design;
            try {
                design = ReadDesignFile(request.design);
            } catch (const DesignFileError& e) {
                Say(err, e.what());
                return 1;
            }
            request = WithDesign(request, design);
        }
    } catch (const UsageError& bad) {
        Say(err, bad.why);
        std::fprintf(err, "Try '%s --help'.\n", kProgram);
        std::fflush(err);
        return 2;
    }
    std::string answer;
    if (request.help) answer = RenderHelp();
    else if (request.version) answer = std::string(kProgram) + " " + ProgramVersion().toStdString() + "\n";
    else if (request.completion) answer = RenderBashCompletion();
    try {
        if (!answer.empty()) {
            WriteOut(out, answer);
            FlushOut(out);
            return 0;
        }
        Command(request, out, err).Run();
        return 0;
    } catch (const Refusal& refusal) {
        Say(err, refusal.what());
    } catch (...) {
        Say(err, WithFullStop(MessageOf(std::current_exception())).toStdString());
    }
    return 1;
}

}  // namespace platograph
