#pragma once

#include <QDialog>

#include "services/log_rows_model.h"

class EventLog;

// The events window: every event and error logged while it exists, oldest first. Not modal; closing hides it.
class LogsForm : public QDialog {
    Q_OBJECT
public:
    explicit LogsForm(EventLog& log, QWidget* parent = nullptr);
    ~LogsForm() override;

    const LogRowsModel& rows() const { return m_rows; }

private:
    EventLog& m_log;
    LogRowsModel m_rows;
};
