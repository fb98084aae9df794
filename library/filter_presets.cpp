/*
 * Turns the filter dialog's state into expression text and into a FilterCondition, and keeps named
 * presets as text files. conditionsInForce picks which of the nine conditions take part and in
 * what order. filterExpression and filterCondition both follow that list, so the text and the
 * condition describe the same terms. A preset file holds the expression and then one "Key=op|text"
 * line per condition, each line escaped by lineForFile and restored by lineFromFile.
 * LoadFilterPreset rebuilds the state, and LoadedPreset::condition decides whether to use that
 * state or to parse the expression.
 */
#include "library/filter_presets.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <utility>

#include "library/filter_expression.h"
#include "services/event_log.h"
#include "services/text_files.h"

using namespace Qt::StringLiterals;

namespace {

// Indexed by FilterKey's numeric value, so this order must follow the enum.
constexpr const char* kKeyNames[] = {"Artist", "Title",  "Album",  "Genre",  "Bitrate",
                                     "_Year",  "_Year2", "RCount", "RCount2"};

// The field each condition of the dialog looks at; a field's own condition comes first.
constexpr std::pair<FilterKey, LibraryField> kKeyFields[] = {
    {FilterKey::Artist, LibraryField::Artist},   {FilterKey::Title, LibraryField::Title},
    {FilterKey::Album, LibraryField::Album},     {FilterKey::Genre, LibraryField::Genre},
    {FilterKey::Bitrate, LibraryField::Bitrate}, {FilterKey::Year, LibraryField::Year},
    {FilterKey::Year2, LibraryField::Year},      {FilterKey::RCount, LibraryField::RCount},
    {FilterKey::RCount2, LibraryField::RCount}};

// kKeyFields has an entry for each of the nine keys, so this find never reaches the end.
LibraryField fieldOfKey(FilterKey key) {
    return std::find_if(std::begin(kKeyFields), std::end(kKeyFields), [key](const auto& p) { return p.first == key; })
        ->second;
}

// The conditions that take part, in the expression's order. The bit rate takes part by its value alone.
std::vector<FilterKey> conditionsInForce(const FilterFormState& state) {
    std::vector<FilterKey> keys;
    // The four text conditions take part when their operator is set.
    for (FilterKey key : {FilterKey::Artist, FilterKey::Title, FilterKey::Album, FilterKey::Genre})
        if (!state.at(key).op.isEmpty())
            keys.push_back(key);
    // Bitrate takes part whenever its text is non-empty, whatever its operator.
    if (!state.at(FilterKey::Bitrate).text.isEmpty())
        keys.push_back(FilterKey::Bitrate);
    for (auto [lower, upper] :
         {std::pair{FilterKey::Year, FilterKey::Year2}, {FilterKey::RCount, FilterKey::RCount2}}) {
        // Example: Year ">=" 1990 with Year2 "<=" 1999 adds both keys; Year "=" adds only Year and
        // ignores Year2; an empty Year skips the pair.
        if (state.at(lower).op.isEmpty())
            continue;
        keys.push_back(lower);
        if (opensUpperBound(state.at(lower).op) && !state.at(upper).op.isEmpty())
            keys.push_back(upper);
    }
    return keys;
}

// A value may hold line ends (a genre of several entries, say) while the file keeps one entry per line: they are
// written as the control pictures ␍ and ␊, and a control picture or ␛ of the value itself follows a ␛.
constexpr QChar kCr = u'\u240D';
constexpr QChar kLf = u'\u240A';
constexpr QChar kEsc = u'\u241B';

// Example: "Rock\r\nPop" becomes "Rock␍␊Pop", and a literal ␊ in the value becomes "␛␊", so
// reading it back cannot turn it into a line end.
QString lineForFile(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        if (c == u'\r') {
            out += kCr;
        } else if (c == u'\n') {
            out += kLf;
        } else {
            if (c == kCr || c == kLf || c == kEsc)
                out += kEsc;
            out += c;
        }
    }
    return out;
}

QString lineFromFile(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        const QChar next = i + 1 < stored.size() ? stored[i + 1] : QChar();
        // "␛␊" yields a literal ␊ and a lone "␊" yields "\n"; a ␛ followed by anything else is
        // kept as it is.
        if (c == kEsc && (next == kCr || next == kLf || next == kEsc))
            out += stored[++i];
        else if (c == kCr)
            out += u'\r';
        else if (c == kLf)
            out += u'\n';
        else
            out += c;
    }
    return out;
}

}  // namespace

QString filterKeyName(FilterKey key) {
    return QLatin1String(kKeyNames[static_cast<size_t>(key)]);
}

// The first match wins, so Year maps to the lower bound Year and not to Year2.
std::optional<FilterKey> filterKeyOfField(LibraryField field) {
    const auto* found = std::find_if(std::begin(kKeyFields), std::end(kKeyFields),
                                     [field](const auto& p) { return p.second == field; });
    if (found == std::end(kKeyFields))
        return std::nullopt;
    return found->first;
}

// "" means the condition is off. Example: Year at "<=" wraps to "", and the upper bounds cycle
// only through "", "<" and "<=".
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
    for (FilterKey key : conditionsInForce(state)) {
        const auto& c = state.at(key);
        // Relies on the enum order: only Artist through Genre are quoted.
        const QString value = key <= FilterKey::Genre ? u'\'' + c.text + u'\'' : c.text;
        e += u" AND "_s + QLatin1String(columnName(fieldOfKey(key))) + c.op + value;
        // Example: Artist "=" with text "Queen" gives "Artist==|Queen"; the loader splits at the
        // first "=" and then at the first "|", which gives the operator and the text back.
        lines << filterKeyName(key) + u'=' + c.op + u'|' + c.text;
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

// Values go to filterTerm whole and are never re-parsed, so apostrophes stay in the value.
std::optional<FilterCondition> filterCondition(const FilterFormState& state) {
    std::vector<FilterCondition> parts;
    for (FilterKey key : conditionsInForce(state)) {
        auto term = filterTerm(fieldOfKey(key), state.at(key).op, state.at(key).text);
        if (!term)
            return std::nullopt;
        parts.push_back(std::move(*term));
    }
    return FilterCondition::allOf(std::move(parts));
}

std::optional<FilterCondition> FilterPresets::LoadedPreset::condition() const {
    // Only when the stored state rebuilds exactly this expression is it used; a hand-edited file
    // or a missing state falls back to parsing, and an empty expression gives the empty condition.
    if (state && filterExpression(*state) == expression)
        return filterCondition(*state);
    return parseFilterExpression(expression);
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
    // The expression goes first, and every line, the expression included, is escaped before it is
    // written.
    lines.prepend(expression);
    for (QString& line : lines)
        line = lineForFile(line);
    // A fresh program folder has no preset folder yet.
    QDir().mkpath(m_folder);
    QString error;
    // On failure the reason is logged through m_log and false is returned.
    if (writeTextFile(path(name), {lines, TextEncoding::Utf8}, &error))
        return true;
    m_log.LogError(u"Не удалось сохранить файл "_s + path(name) + u": "_s + error);
    return false;
}

std::optional<FilterPresets::LoadedPreset> FilterPresets::LoadFilterPreset(const QString& name) const {
    if (!validName(name))
        return std::nullopt;
    const auto file = readTextFile(path(name));
    // A file that cannot be read gives an empty expression and no state, not an empty optional.
    if (!file)
        return LoadedPreset{};
    QStringList lines;
    for (const QString& stored : file->lines)
        lines << lineFromFile(stored);
    FilterFormState state;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const qsizetype bar = value.indexOf(u'|');
        for (size_t k = 0; k < std::size(kKeyNames); ++k)
            if (key == QLatin1String(kKeyNames[k]))
                state.conditions[k] = {bar < 0 ? QString() : value.left(bar), bar < 0 ? value : value.mid(bar + 1)};
    }
    // The state is set even when the file has no key lines; lines.value(0) gives an empty
    // expression for an empty file.
    return LoadedPreset{lines.value(0), state};
}

void FilterPresets::DeleteFilterPreset(const QString& name) {
    // An invalid name is ignored without notice.
    if (validName(name))
        QFile::remove(path(name));
}

QStringList FilterPresets::names() const {
    QStringList list;
    // chopped(4) removes ".txt"; QDir::Name gives the names sorted.
    for (const QString& file : QDir(m_folder).entryList({u"*.txt"_s}, QDir::Files, QDir::Name))
        list << file.chopped(4);
    return list;
}
