#include "library/track_record.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<LibraryFieldInfo, 13> kFields{{
    {LibraryField::ID, "ID"},
    {LibraryField::File, "File"},
    {LibraryField::Artist, "Artist"},
    {LibraryField::Title, "Title"},
    {LibraryField::Album, "Album"},
    {LibraryField::Genre, "Genre"},
    {LibraryField::Year, "_Year"},
    {LibraryField::RCount, "RCount"},
    {LibraryField::Rate, "Rate"},
    {LibraryField::Duration, "Duration"},
    {LibraryField::Bitrate, "Bitrate"},
    {LibraryField::DateAdded, "DateAdded"},
    {LibraryField::CategoryID, "CategoryID"},
}};

const auto kStoredFormat = u"yyyy-MM-dd HH:mm:ss"_s;

}  // namespace

std::span<const LibraryFieldInfo> libraryFields() {
    return kFields;
}

const char* columnName(LibraryField field) {
    return kFields[static_cast<size_t>(field)].column;
}

std::optional<LibraryField> fieldByColumn(const QString& column) {
    for (const auto& info : kFields)
        if (column.compare(QLatin1String(info.column), Qt::CaseInsensitive) == 0)
            return info.field;
    return std::nullopt;
}

QVariant TrackRecord::value(LibraryField field) const {
    switch (field) {
        case LibraryField::ID:
            return ID;
        case LibraryField::File:
            return File;
        case LibraryField::Artist:
            return Artist;
        case LibraryField::Title:
            return Title;
        case LibraryField::Album:
            return Album;
        case LibraryField::Genre:
            return Genre;
        case LibraryField::Year:
            return Year;
        case LibraryField::RCount:
            return RCount;
        case LibraryField::Rate:
            return Rate;
        case LibraryField::Duration:
            return Duration;
        case LibraryField::Bitrate:
            return Bitrate;
        case LibraryField::DateAdded:
            return DateAdded;
        case LibraryField::CategoryID:
            return CategoryID;
    }
    return {};
}

void TrackRecord::setValue(LibraryField field, const QVariant& value) {
    switch (field) {
        case LibraryField::ID:
            ID = value.toLongLong();
            break;
        case LibraryField::File:
            File = value.toString();
            break;
        case LibraryField::Artist:
            Artist = value.toString();
            break;
        case LibraryField::Title:
            Title = value.toString();
            break;
        case LibraryField::Album:
            Album = value.toString();
            break;
        case LibraryField::Genre:
            Genre = value.toString();
            break;
        case LibraryField::Year:
            Year = value.toInt();
            break;
        case LibraryField::RCount:
            RCount = value.toInt();
            break;
        case LibraryField::Rate:
            Rate = value.toDouble();
            break;
        case LibraryField::Duration:
            Duration = value.toInt();
            break;
        case LibraryField::Bitrate:
            Bitrate = value.toInt();
            break;
        case LibraryField::DateAdded:
            DateAdded =
                value.typeId() == QMetaType::QDateTime ? value.toDateTime() : parseStoredDateTime(value.toString());
            break;
        case LibraryField::CategoryID:
            CategoryID = value.toInt();
            break;
    }
}

QString storedDateTime(const QDateTime& when) {
    return when.toString(kStoredFormat);
}

QDateTime parseStoredDateTime(const QString& text) {
    return QDateTime::fromString(text, kStoredFormat);
}
