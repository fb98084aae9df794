#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <span>

// The columns of the table `Files`, in table order.
enum class LibraryField {
    ID,
    File,
    Artist,
    Title,
    Album,
    Genre,
    Year,
    RCount,
    Rate,
    Duration,
    Bitrate,
    DateAdded,
    CategoryID,
};

struct LibraryFieldInfo {
    LibraryField field;
    const char* column;  // the column's name in the table
};

std::span<const LibraryFieldInfo> libraryFields();
const char* columnName(LibraryField field);
std::optional<LibraryField> fieldByColumn(const QString& column);

// One row of `Files`.
struct TrackRecord {
    qint64 ID = 0;
    QString File;
    QString Artist;
    QString Title;
    QString Album;
    QString Genre;
    int Year = 0;
    int RCount = 0;
    double Rate = 0;
    int Duration = 0;
    int Bitrate = 0;
    QDateTime DateAdded;
    int CategoryID = 0;

    QVariant value(LibraryField field) const;
    void setValue(LibraryField field, const QVariant& value);
};

// How DateAdded is kept in the table: local date and time, sortable as text.
QString storedDateTime(const QDateTime& when);
QDateTime parseStoredDateTime(const QString& text);
