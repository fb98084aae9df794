#include "library/filter_presets.h"

#include <QDir>
#include <QFile>

#include "services/event_log.h"
#include "services/text_files.h"

using namespace Qt::StringLiterals;

namespace {

constexpr const char* kKeyNames[] = {"Artist", "Title",  "Album",  "Genre",  "Bitrate",
                                     "_Year",  "_Year2", "RCount", "RCount2"};

}  // namespace

QString filterKeyName(FilterKey key) {
    return QLatin1String(kKeyNames[static_cast<size_t>(key)]);
}

std::optional<FilterKey> filterKeyOfField(LibraryField field) {
    switch (field) {
        case LibraryField::Artist:
            return FilterKey::Artist;
        case LibraryField::Title:
            return FilterKey::Title;
        case LibraryField::Album:
            return FilterKey::Album;
        case LibraryField::Genre:
            return FilterKey::Genre;
        case LibraryField::Year:
            return FilterKey::Year;
        case LibraryField::RCount:
            return FilterKey::RCount;
        case LibraryField::Bitrate:
            return FilterKey::Bitrate;
        default:
            return std::nullopt;
    }
}

QString nextOperator(FilterKey key, const QString& current) {
    QStringList cycle;
    switch (key) {
        case FilterKey::Year:
        case FilterKey::RCount:
            cycle = {u""_s, u"="_s, u"<>"_s, u">"_s, u">="_s, u"<"_s, u"<="_s};
            break;
        case FilterKey::Year2:
        case FilterKey::RCount2:
            cycle = {u""_s, u"<"_s, u"<="_s};
            break;
        default:
            cycle = {u""_s, u"="_s, u"<>"_s};
            break;
    }
    const qsizetype at = cycle.indexOf(current);
    return at < 0 ? current : cycle[(at + 1) % cycle.size()];
}

bool opensUpperBound(const QString& op) {
    return op == u">"_s || op == u">="_s || op == u"<"_s || op == u"<="_s;
}

QString filterExpression(const FilterFormState& state, QStringList* keyLines) {
    QString e;
    QStringList lines;
    auto keyLine = [&](FilterKey key) {
        lines << filterKeyName(key) + u'=' + state.at(key).op + u'|' + state.at(key).text;
    };
    for (FilterKey key : {FilterKey::Artist, FilterKey::Title, FilterKey::Album, FilterKey::Genre}) {
        const auto& c = state.at(key);
        if (c.op.isEmpty())
            continue;
        e += u" AND "_s + filterKeyName(key) + c.op + u'\'' + c.text + u'\'';
        keyLine(key);
    }
    if (!state.at(FilterKey::Bitrate).text.isEmpty()) {
        e += u" AND Bitrate"_s + state.at(FilterKey::Bitrate).op + state.at(FilterKey::Bitrate).text;
        keyLine(FilterKey::Bitrate);
    }
    for (auto [lower, upper] :
         {std::pair{FilterKey::Year, FilterKey::Year2}, {FilterKey::RCount, FilterKey::RCount2}}) {
        const auto& low = state.at(lower);
        if (low.op.isEmpty())
            continue;
        const QString field = lower == FilterKey::Year ? u"_Year"_s : u"RCount"_s;
        e += u" AND "_s + field + low.op + low.text;
        keyLine(lower);
        if (opensUpperBound(low.op) && !state.at(upper).op.isEmpty()) {
            e += u" AND "_s + field + state.at(upper).op + state.at(upper).text;
            keyLine(upper);
        }
    }
    // The first " AND " loses its word: an expression that does not start with the artist starts with a space.
    if (e.startsWith(u" AND"_s))
        e.remove(0, 4);
    if (e.startsWith(u" Artist"_s))
        e.remove(0, 1);
    if (keyLines)
        *keyLines = lines;
    return e;
}

FilterPresets::FilterPresets(QString folder, EventLog& log) : m_folder(std::move(folder)), m_log(log) {}

bool FilterPresets::validName(const QString& name) {
    if (name.trimmed().isEmpty() || name == u"."_s || name == u".."_s || name.contains(u'/'))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString FilterPresets::path(const QString& name) const {
    return QDir(m_folder).filePath(name + u".txt"_s);
}

bool FilterPresets::SaveFilterPreset(const QString& name, const FilterFormState& state) {
    if (!validName(name))
        return false;
    QStringList lines;
    const QString expression = filterExpression(state, &lines);
    lines.prepend(expression);
    // A fresh program folder has no preset folder yet.
    QDir().mkpath(m_folder);
    QString error;
    if (writeTextFile(path(name), {lines, TextEncoding::Utf8}, &error))
        return true;
    m_log.LogError(u"Не удалось сохранить файл "_s + path(name) + u": "_s + error);
    return false;
}

std::optional<FilterPresets::LoadedPreset> FilterPresets::LoadFilterPreset(const QString& name) const {
    if (!validName(name))
        return std::nullopt;
    const auto file = readTextFile(path(name));
    if (!file)
        return LoadedPreset{};
    FilterFormState state;
    for (qsizetype i = 1; i < file->lines.size(); ++i) {
        const QString& line = file->lines[i];
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const qsizetype bar = value.indexOf(u'|');
        for (size_t k = 0; k < std::size(kKeyNames); ++k)
            if (key == QLatin1String(kKeyNames[k]))
                state.conditions[k] = {bar < 0 ? QString() : value.left(bar), bar < 0 ? value : value.mid(bar + 1)};
    }
    return LoadedPreset{file->lines.value(0), state};
}

void FilterPresets::DeleteFilterPreset(const QString& name) {
    if (validName(name))
        QFile::remove(path(name));
}

QStringList FilterPresets::names() const {
    QStringList list;
    for (const QString& file : QDir(m_folder).entryList({u"*.txt"_s}, QDir::Files, QDir::Name))
        list << file.chopped(4);
    return list;
}
