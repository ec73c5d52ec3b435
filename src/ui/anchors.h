// SPDX-License-Identifier: GPL-3.0-or-later
// Anchors: keeps controls at their distances to the window edges they are
// anchored to as the window is resized. A control anchored to two opposite
// edges stretches with the window.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace platograph {

enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAll = 15 };

class Anchors {
public:
    // designSize: the window size the controls' first places belong to, pixels.
    explicit Anchors(QSize designSize) : size_(designSize) {}

    // Takes the widget's present place as its rule; anchors is a set of Anchor bits.
    void Add(QWidget* widget, unsigned anchors);
    // The program moved the widget itself: its new place becomes the rule.
    void Moved(QWidget* widget);
    // Places every widget for the window's new size.
    void Apply(QSize size);

private:
    struct Rule {
        QWidget* widget;
        unsigned anchors;
        QRect place;  // at the size below, pixels
        QSize size;   // the window size the place belongs to
    };
    void Remember(Rule& rule);

    std::vector<Rule> rules_;
    QSize size_;
};

}  // namespace platograph
