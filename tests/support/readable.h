#pragma once

// Checks that text in item views shows whole, and screenshots for looking at a window by eye.
#include <QAbstractItemModel>
#include <QColor>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <algorithm>
#include <cmath>

// The captions of visible header sections under `root` that are narrower than their text and margins.
inline QStringList clippedHeaderSections(const QWidget* root) {
    QStringList clipped;
    for (const QHeaderView* header : root->findChildren<QHeaderView*>()) {
        if (!header->isVisible() || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        const QFontMetrics metrics(header->font());
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section) || header->sectionSize(section) == 0)
                continue;
            const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
            const int needed = metrics.horizontalAdvance(text) + margins;
            if (header->sectionSize(section) < needed)
                clipped << header->parentWidget()->objectName() + u':' + text + u' ' +
                               QString::number(header->sectionSize(section)) + u'<' + QString::number(needed);
            if (header->height() < metrics.height())
                clipped << header->parentWidget()->objectName() + u':' + text + QStringLiteral(" (height)");
        }
    }
    return clipped;
}

// The first-column texts of a tree's items that do not fit in that column, or in the viewport, from where they
// start.
inline QStringList clippedTreeItems(QTreeWidget* tree) {
    QStringList clipped;
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    const QHeaderView* header = tree->header();
    const int columnEnd = header->sectionViewportPosition(0) + header->sectionSize(0);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int end =
            (*it)->isFirstColumnSpanned() || tree->columnCount() == 1 ? tree->viewport()->width() : columnEnd;
        const int right =
            tree->visualItemRect(*it).left() + QFontMetrics((*it)->font(0)).horizontalAdvance((*it)->text(0)) + margins;
        if (right > std::min(end, tree->viewport()->width()))
            clipped << (*it)->text(0);
    }
    return clipped;
}

// WCAG contrast ratio of two colours, 1 (none) to 21 (black on white).
inline double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Saves what `widget` shows as "<name>.png" in `folder`, for a look by eye.
inline void saveShot(QWidget* widget, const QString& folder, const QString& name) {
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
