// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/anchors.h"

#include <QWidget>
#include <algorithm>

namespace platograph {

// Records each widget's rectangle together with the window size it was measured at, and derives
// every later place from that record. Because Apply reads the stored place and not the current
// geometry, repeated resizes add no drift. Apply also sets the size that later Add and Moved calls
// record, so call it for a new window size before them.
void Anchors::Add(QWidget* widget, unsigned anchors) {
    rules_.push_back(Rule{widget, anchors, {}, {}});
    Remember(rules_.back());
}

void Anchors::Moved(QWidget* widget) {
    for (Rule& rule : rules_)
        if (rule.widget == widget) Remember(rule);
}

void Anchors::Apply(QSize size) {
    size_ = size;
    for (const Rule& rule : rules_) {
        const QRect r = rule.place;
        int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        const int rightGap = rule.size.width() - (r.x() + r.width());
        const int bottomGap = rule.size.height() - (r.y() + r.height());
        // A widget 100 wide at x 10 in a 200 window has rightGap 90; at 300 it becomes 200 wide.
        if ((rule.anchors & kLeft) && (rule.anchors & kRight))
            w = std::max(0, size.width() - rightGap - x);
        else if (rule.anchors & kRight)
            x = size.width() - rightGap - w;
        if ((rule.anchors & kTop) && (rule.anchors & kBottom))
            h = std::max(0, size.height() - bottomGap - y);
        else if (rule.anchors & kBottom)
            y = size.height() - bottomGap - h;
        rule.widget->setGeometry(x, y, w, h);
    }
}

void Anchors::Remember(Rule& rule) {
    rule.place = rule.widget->geometry();
    rule.size = size_;
}

}  // namespace platograph
