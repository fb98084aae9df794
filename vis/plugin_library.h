#pragma once

#include <QString>

#include <memory>

struct MarvolinVisPlugin;

// One visual plug-in library opened from its file, with the description its entry gave. Opening fails with the
// reason in Russian, for the operator: the file is no library, it does not load, it has no entry, it was built
// for another version of the interface, or its description lacks operations.
class PluginLibrary {
public:
    static std::unique_ptr<PluginLibrary> open(const QString& path, QString* why);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const MarvolinVisPlugin& api() const { return *m_api; }

private:
    PluginLibrary(void* handle, const MarvolinVisPlugin* api) : m_handle(handle), m_api(api) {}

    void* m_handle;
    const MarvolinVisPlugin* m_api;
};

// A file "<plug-in>.loading" beside a plug-in that exists only while the plug-in loads: one left behind means the
// program ended while that plug-in loaded. A folder that cannot be written to keeps no mark; loading goes on.
class LoadingMark {
public:
    explicit LoadingMark(const QString& plugin);
    ~LoadingMark();
    LoadingMark(const LoadingMark&) = delete;
    LoadingMark& operator=(const LoadingMark&) = delete;

    static bool leftBehind(const QString& plugin);

private:
    QString m_path;
};
