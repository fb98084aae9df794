#pragma once

#include <QString>

#include <optional>

// "OnAir.txt" beside the program: the entry on air while the station is on air, rewritten at each change and
// removed by a clean stop. One left behind at start means the program ended on air without stopping (a crash, a
// power cut), and tells which entry to resume on.
class OnAirMarker {
public:
    struct Entry {
        int index = 0;
        QString file;
    };

    explicit OnAirMarker(const QString& appPath);

    void write(const Entry& entry);
    void clear();
    std::optional<Entry> read() const;

private:
    QString m_path;
};
