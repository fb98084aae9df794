/*
 * Maps library fields to table column names and to the members of a TrackRecord, and converts
 * DateAdded to and from its stored text. columnName indexes kFields by the numeric value of a
 * LibraryField, so the entries must stay in enum order. value() and setValue() switch on the
 * field, and setValue converts the QVariant to each member's type. storedDateTime and
 * parseStoredDateTime share one pattern, so text written by one parses with the other.
 */
#include "library/track_record.h"

#include <array>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// fieldByColumn matches these names, so the year column must be asked for as "_Year", not "Year".
constexpr std::array<LibraryFieldInfo, 16> kFields{{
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
    {LibraryField::Loudness, "Loudness"},
    {LibraryField::LoudnessRange, "LoudnessRange"},
    {LibraryField::TruePeak, "TruePeak"},
}};

const auto kStoredFormat = u"yyyy-MM-dd HH:mm:ss"_s;

// A figure as a double, or null while not measured.
QVariant measuredValue(const QVariant& value) {
    return value.isNull() ? QVariant() : QVariant(value.toDouble());
}

}  // namespace

std::span<const LibraryFieldInfo> libraryFields() {
    return kFields;
}

const char* columnName(LibraryField field) {
    return kFields[static_cast<size_t>(field)].column;
}

// This is a linear search that ignores letter case: "artist" finds Artist, and an unknown name
// gives nullopt.
std::optional<LibraryField> fieldByColumn(const QString& column) {
    for (const auto& info : kFields)
        if (column.compare(QLatin1String(info.column), Qt::CaseInsensitive) == 0)
            return info.field;
    return std::nullopt;
}

bool isMeasured(LibraryField field) {
    return field == LibraryField::Loudness || field == LibraryField::LoudnessRange || field == LibraryField::TruePeak;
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
        case LibraryField::Loudness:
            return Loudness;
        case LibraryField::LoudnessRange:
            return LoudnessRange;
        case LibraryField::TruePeak:
            return TruePeak;
    }
    // Reached only for a value outside the enum, and gives a null QVariant.
    return {};
}

void TrackRecord::setValue(LibraryField field, const QVariant& value) {
    switch (field) {
        case LibraryField::ID:
            // toLongLong and the other conversions give 0 for a value that does not convert.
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
            // A QDateTime is kept as it is; any other value is read as stored text, and text not
            // in the stored pattern gives an invalid date.
            DateAdded =
                value.typeId() == QMetaType::QDateTime ? value.toDateTime() : parseStoredDateTime(value.toString());
            break;
        case LibraryField::CategoryID:
            CategoryID = value.toInt();
            break;
        case LibraryField::Loudness:
            Loudness = measuredValue(value);
            break;
        case LibraryField::LoudnessRange:
            LoudnessRange = measuredValue(value);
            break;
        case LibraryField::TruePeak:
            TruePeak = measuredValue(value);
            break;
    }
}

QString storedDateTime(const QDateTime& when) {
    const QDate date = when.date();
    // Invalid times and years that are not four digits go through the pattern, which gives empty
    // text for an invalid one; the fast path below assumes a four-digit year.
    if (!when.isValid() || date.year() < 1000 || date.year() > 9999)
        return when.toString(kStoredFormat);
    // Spelt out: formatting by the pattern costs more than the rest of storing an imported row.
    const QTime time = when.time();
    // The result is always 19 characters, since month 3 and minute 8 are padded to "03" and "08",
    // so 32 bytes leave room.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                  time.hour(), time.minute(), time.second());
    return QString::fromLatin1(text);
}

QDateTime parseStoredDateTime(const QString& text) {
    // The text is read as local time, and text that does not match the pattern gives an invalid
    // QDateTime.
    return QDateTime::fromString(text, kStoredFormat);
}
