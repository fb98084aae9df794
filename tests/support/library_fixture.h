#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

#include "library/library_table.h"
#include "services/event_log.h"
#include "tests/support/files.h"

// A temporary program folder with a copy of the empty library database the build delivers, opened.
class LibraryFixture : public ::testing::Test {
protected:
    LibraryFixture() {
        QFile::copy(QStringLiteral(MARVOLIN_EMPTY_DATABASE), path(QStringLiteral("DB.mdb")));
        QFile::setPermissions(path(QStringLiteral("DB.mdb")), QFile::ReadOwner | QFile::WriteOwner);
        table.OpenLibrary();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    // How far the log's clock runs ahead of the real one: tests move it on to pass hours at once.
    std::chrono::steady_clock::duration clockAhead{};
    EventLog log{dir.path(), {}, [this] { return std::chrono::steady_clock::now() + clockAhead; }};
    LibraryTable table{path(QStringLiteral("DB.mdb")), log};
};
