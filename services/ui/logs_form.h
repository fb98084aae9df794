#pragma once

#include <QDialog>

#include "services/log_rows_model.h"

class EventLog;
class QTableView;

// The events window: every event and error logged while it exists, oldest first. Not modal; closing hides it.
// Each opening shows the newest entries; rows that come while it is open do not move the view.
class LogsForm : public QDialog {
    Q_OBJECT
public:
    explicit LogsForm(EventLog& log, QWidget* parent = nullptr);
    ~LogsForm() override;

    const LogRowsModel& rows() const { return m_rows; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    EventLog& m_log;
    QTableView* m_view = nullptr;
    LogRowsModel m_rows;
};
