/*
 * Builds the non-modal events window as a read-only table over the form's own LogRowsModel, one
 * whole row selectable at a time. The constructor hands that model to the EventLog and the
 * destructor takes it back. The log therefore only writes rows into a model that still exists.
 */
#include "services/ui/logs_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "services/event_log.h"
#include "services/ui/font_fit.h"

using namespace Qt::StringLiterals;

LogsForm::LogsForm(EventLog& log, QWidget* parent) : QDialog(parent), m_log(log) {
    setObjectName(u"LogsF"_s);
    setWindowTitle(u"События"_s);
    resize(616, 416);

    // The view is kept in m_view so that showEvent can scroll it.
    auto* view = m_view = new QTableView(this);
    view->setObjectName(u"lvLogs"_s);
    view->setModel(&m_rows);
    view->setShowGrid(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setStretchLastSection(true);
    fitColumns(view->horizontalHeader(), {110, 75});

    auto* close = new QPushButton(u"Закрыть"_s, this);
    close->setObjectName(u"sButton1"_s);
    // Hiding rather than closing keeps the form, its model and its attachment to the log alive, so
    // the next opening still has every row.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addLayout(buttons);

    m_log.attachRows(&m_rows);
}

LogsForm::~LogsForm() {
    m_log.attachRows(nullptr);
}

void LogsForm::showEvent(QShowEvent* event) {
    // The base handler runs first, so the dialog is shown before the scroll is queued.
    QDialog::showEvent(event);
    // After the layout has given the view its height, so the scroll range is known.
    QTimer::singleShot(0, m_view, &QTableView::scrollToBottom);
}
