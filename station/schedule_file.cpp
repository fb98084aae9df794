/*
 * Reads and writes the schedule file through IniFile, one section per entry. Loading builds each
 * entry key by key in the order IniFile gives the sections. The first key that fails drops the
 * whole section with a line in problems, and the other sections are still read. A text file the
 * loader refuses is set aside and reported, and whatever IniFile still returned is read. Saving
 * names the sections from the entries' positions.
 */
#include "station/schedule_file.h"

#include "services/ini_file.h"

using namespace Qt::StringLiterals;

namespace {

// Only "1" and "0" after trimming are flags; "true" or "yes" make the section fail.
std::optional<bool> parseFlag(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed == u"1"_s)
        return true;
    if (trimmed == u"0"_s)
        return false;
    return std::nullopt;
}

}  // namespace

QString scheduleSectionName(size_t index) {
    return u"Event"_s + QString::number(index + 1);
}

ScheduleFileContent loadScheduleFile(const QString& path) {
    ScheduleFileContent content;
    TextRefusal refusal = TextRefusal::None;
    const IniFile ini = IniFile::load(path, &refusal);
    // A refused file is reported but stops nothing: the loop reads whatever sections the loader
    // still returned.
    if (refusal != TextRefusal::None)
        content.problems << setAsideBadTextFile(path, refusal);
    for (const QString& section : ini.sections()) {
        // An absent key comes back as none; each field then picks its own default through value_or
        // or fails.
        const auto key = [&](const char16_t* name) { return ini.value(section, QString::fromUtf16(name)); };
        const auto fail = [&](const QString& why) {
            content.problems << u"Расписание: запись ["_s + section + u"] пропущена: "_s + why;
        };
        ScheduleEntry entry;
        const auto kind = kindOfKey(key(u"Kind").value_or(QString()));
        if (!kind) {
            fail(u"неизвестный вид Kind"_s);
            continue;
        }
        entry.kind = *kind;
        const auto value = parseValue(entry.kind, key(u"Value").value_or(QString()));
        if (!value) {
            fail(u"неверное значение Value"_s);
            continue;
        }
        entry.value = *value;
        // An absent or blank Days keeps all days, so the counting kinds, written without Days,
        // read back unchanged.
        if (const auto days = key(u"Days"); days && !days->trimmed().isEmpty()) {
            const auto parsed = parseDays(*days);
            if (!parsed) {
                fail(u"неверные дни Days"_s);
                continue;
            }
            entry.days = *parsed;
        }
        entry.source = key(u"Source").value_or(QString()).trimmed();
        if (entry.source.isEmpty()) {
            fail(u"не указан источник Source"_s);
            continue;
        }
        // A missing Start means soft; only "hard" or "soft", in any letter case, pass.
        const QString start = key(u"Start").value_or(u"soft"_s).trimmed();
        if (start.compare(u"hard"_s, Qt::CaseInsensitive) != 0 && start.compare(u"soft"_s, Qt::CaseInsensitive) != 0) {
            fail(u"неверное начало Start"_s);
            continue;
        }
        entry.hardStart = start.compare(u"hard"_s, Qt::CaseInsensitive) == 0;
        // A missing Enabled means switched on.
        const auto enabled = parseFlag(key(u"Enabled").value_or(u"1"_s));
        if (!enabled) {
            fail(u"неверное значение Enabled"_s);
            continue;
        }
        entry.enabled = *enabled;
        content.entries.push_back(entry);
    }
    return content;
}

bool saveScheduleFile(const QString& path, const std::vector<ScheduleEntry>& entries, QString* error) {
    IniFile ini;
    // Sections are numbered from the vector's positions, Event1 onward, so after an entry is
    // removed the later ones move down one number.
    for (size_t i = 0; i < entries.size(); ++i) {
        const ScheduleEntry& entry = entries[i];
        const QString section = scheduleSectionName(i);
        ini.setValue(section, u"Kind"_s, kindKey(entry.kind));
        ini.setValue(section, u"Value"_s, valueText(entry.kind, entry.value));
        // Days is written only for the timed kinds; the counting kinds read back with all days,
        // their default.
        if (entry.timed())
            ini.setValue(section, u"Days"_s, daysText(entry.days));
        ini.setValue(section, u"Source"_s, entry.source);
        ini.setValue(section, u"Start"_s, entry.hardStart ? u"hard"_s : u"soft"_s);
        ini.setValue(section, u"Enabled"_s, entry.enabled ? u"1"_s : u"0"_s);
    }
    return ini.save(path, error);
}
