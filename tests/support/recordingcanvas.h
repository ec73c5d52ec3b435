// SPDX-License-Identifier: GPL-3.0-or-later
// A canvas that draws nothing and keeps a list of what it was asked to draw:
// segments with their pen, texts with their font. Tests read it to check the
// geometry of every stage of the redraw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/canvas.h"

namespace platograph {

class RecordingCanvas : public Canvas {
public:
    struct Point {
        std::int32_t x = 0, y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Segment {
        Point from, to;
        Rgb colour;
        int width = 1;
    };
    struct Text {
        Point at;
        std::string text;
        std::string fontName;
        int pointSize = 0;
        Rgb colour;
        std::size_t segmentsBefore = 0;  // how many segments were drawn before it
    };

    RecordingCanvas(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}

    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    void Clear() override {
        segments.clear();
        texts.clear();
        ++clears;
    }
    void SetPen(Rgb colour, int width) override {
        colour_ = colour;
        penWidth_ = width;
    }
    void MoveTo(std::int32_t x, std::int32_t y) override { pen_ = {x, y}; }
    void LineTo(std::int32_t x, std::int32_t y) override {
        segments.push_back({pen_, {x, y}, colour_, penWidth_});
        pen_ = {x, y};
    }
    void SetFont(const std::string& name, int pointSize, Rgb colour) override {
        fontName_ = name;
        fontPoints_ = pointSize;
        fontColour_ = colour;
    }
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text) override {
        texts.push_back({{x, y}, text, fontName_, fontPoints_, fontColour_, segments.size()});
    }

    // What was drawn since the last Clear().
    std::vector<Segment> segments;
    std::vector<Text> texts;
    int clears = 0;

private:
    std::int32_t width_, height_;
    Point pen_;
    Rgb colour_;
    int penWidth_ = 1;
    std::string fontName_;
    int fontPoints_ = 0;
    Rgb fontColour_;
};

}  // namespace platograph
