#include "vis/plugin_library.h"

#include <QFile>

#include <dlfcn.h>

#include "vis/plugin/marvolin_vis_plugin.h"

using namespace Qt::StringLiterals;

namespace {

// Every shared library of this system starts with the ELF magic.
bool isSharedLibrary(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "\177ELF";
}

bool complete(const MarvolinVisPlugin& api) {
    return api.create && api.start && api.stop && api.render && api.destroy;
}

QString markOf(const QString& plugin) {
    return plugin + u".loading"_s;
}

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::open(const QString& path, QString* why) {
    if (!isSharedLibrary(path)) {
        *why = u"файл не является библиотекой"_s;
        return nullptr;
    }
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The loader's own words name what it missed (a library the plug-in needs, another architecture).
        *why = u"библиотека не загружается ("_s + QString::fromLocal8Bit(dlerror()) + u')';
        return nullptr;
    }
    const auto entry = reinterpret_cast<MarvolinVisPluginEntry>(dlsym(handle, MARVOLIN_VIS_PLUGIN_ENTRY));
    const MarvolinVisPlugin* api = entry ? entry() : nullptr;
    if (!entry)
        *why = u"в библиотеке нет функции "_s + QString::fromLatin1(MARVOLIN_VIS_PLUGIN_ENTRY);
    else if (api && api->version != MARVOLIN_VIS_PLUGIN_VERSION)
        *why = u"модуль собран для версии интерфейса "_s + QString::number(api->version) +
               u", а программа поддерживает версию "_s + QString::number(MARVOLIN_VIS_PLUGIN_VERSION);
    else if (!api || !complete(*api))
        *why = u"модуль не описал все свои функции"_s;
    else
        return std::unique_ptr<PluginLibrary>(new PluginLibrary(handle, api));
    dlclose(handle);
    return nullptr;
}

PluginLibrary::~PluginLibrary() {
    dlclose(m_handle);
}

LoadingMark::LoadingMark(const QString& plugin) : m_path(markOf(plugin)) {
    // An empty file is mark enough: it exists once created, whatever happens to the process next.
    QFile mark(m_path);
    if (mark.open(QIODevice::WriteOnly))
        mark.close();
}

LoadingMark::~LoadingMark() {
    QFile::remove(m_path);
}

bool LoadingMark::leftBehind(const QString& plugin) {
    return QFile::exists(markOf(plugin));
}
