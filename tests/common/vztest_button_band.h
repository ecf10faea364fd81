#pragma once
// Whether a skinned dialog's body stays clear of its grey button band, the
// lowest CVZWindowBase::kButtonBandHeight pixels of the frame picture: every
// visible widget inside `within` (the dialog itself, or the page that holds
// its body) lies wholly in the band (the buttons) or ends at least
// CVZWindowBase::kBandClearance pixels above it. The title bar's parts and
// the widgets that merely hold others (transparent containers) are not
// judged themselves; their children are. For test programs that link the
// ui_framework library.

#include "VZWindowBase.h"

#include <QLayout>
#include <QWidget>

#include <string>
#include <vector>

namespace vztest {

// The widgets that break the rule, each as "objectName/class: top..bottom".
inline std::vector<std::string> widgetsIntoButtonBand(const QWidget& dialog, const QWidget* within = nullptr,
                                                      const QWidget* titleBar = nullptr)
{
    if (dialog.layout() != nullptr)
        dialog.layout()->activate();
    const int bandTop = dialog.height() - CVZWindowBase::kButtonBandHeight;
    std::vector<std::string> faults;
    const QWidget* root = within != nullptr ? within : &dialog;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&dialog) || widget->isWindow())
            continue;
        if (titleBar != nullptr && (widget == titleBar || titleBar->isAncestorOf(widget)))
            continue;
        // A container without a background of its own shows nothing but its
        // children.
        const bool container =
            !widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty() &&
            !widget->autoFillBackground() && !widget->testAttribute(Qt::WA_StyledBackground) &&
            widget->metaObject()->className() == QByteArray("QWidget");
        if (container)
            continue;
        const QRect box(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        const bool inBand = box.top() >= bandTop;
        const bool above = box.bottom() + 1 <= bandTop - CVZWindowBase::kBandClearance;
        if (!inBand && !above)
            faults.push_back(widget->objectName().toStdString() + "/" + widget->metaObject()->className() +
                             ": " + std::to_string(box.top()) + ".." + std::to_string(box.bottom()) +
                             " (band from " + std::to_string(bandTop) + ")");
    }
    return faults;
}

} // namespace vztest
