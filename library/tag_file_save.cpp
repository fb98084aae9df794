#include "library/tag_file_save.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

bool save(TagLib::MPEG::File& file, TagLib::ID3v2::Version version) {
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
}

long tagSize(TagLib::MPEG::File& file) {
    return file.hasID3v2Tag() ? static_cast<long>(file.ID3v2Tag()->header()->completeTagSize()) : 0;
}

// The file's tag to edit; a file without one gets a v2.3 tag, which every player reads.
TagLib::ID3v2::Tag* editableTag(TagLib::MPEG::File& file) {
    const bool had = file.hasID3v2Tag();
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    if (!had)
        tag->header()->setMajorVersion(3);
    return tag;
}

bool copyBytes(int from, int to) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

// The copy beside the file: deleted again unless it took the file's place.
class TemporaryCopy {
public:
    explicit TemporaryCopy(const QByteArray& original)
        : m_name(QFile::encodeName(QFileInfo(QFile::decodeName(original)).absolutePath()) + "/.tagtmp-XXXXXX") {
        m_fd = mkstemp(m_name.data());
    }
    ~TemporaryCopy() {
        if (m_fd >= 0)
            close(m_fd);
        if (!m_placed)
            unlink(m_name.constData());
    }
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;

    int fd() const { return m_fd; }
    const char* name() const { return m_name.constData(); }
    // Flushes the copy to the disk and puts it in the original's place, for good once its folder is flushed too.
    bool replace(const QByteArray& original) {
        if (fsync(m_fd) != 0 || close(m_fd) != 0) {
            m_fd = -1;
            return false;
        }
        m_fd = -1;
        if (rename(m_name.constData(), original.constData()) != 0)
            return false;
        m_placed = true;
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(original)).absolutePath());
        if (const int dir = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            fsync(dir);
            close(dir);
        }
        return true;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_placed = false;
};

bool saveThroughCopy(const QByteArray& name, const TagEdit& edit) {
    struct stat original {};
    if (stat(name.constData(), &original) != 0)
        return false;
    TemporaryCopy copy(name);
    if (copy.fd() < 0)
        return false;
    const int in = open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const bool copied = copyBytes(in, copy.fd());
    close(in);
    if (!copied || fchmod(copy.fd(), original.st_mode & 07777) != 0)
        return false;
    // Only root may give a file away; another owner keeps the copy as theirs.
    if (fchown(copy.fd(), original.st_uid, original.st_gid) != 0 && errno != EPERM)
        return false;
    long oldTag = 0;
    long newTag = 0;
    {
        TagLib::MPEG::File file(copy.name(), false);
        if (!file.isValid())
            return false;
        oldTag = tagSize(file);
        const TagLib::ID3v2::Version version = edit(editableTag(file));
        // A failed write can still be reported as saved: the size below is what tells.
        if (!save(file, version))
            return false;
        newTag = tagSize(file);
    }
    struct stat written {};
    if (fstat(copy.fd(), &written) != 0 || written.st_size != original.st_size - oldTag + newTag)
        return false;
    return copy.replace(name);
}

}  // namespace

bool saveTagSafely(const QString& path, const TagEdit& edit) {
    const QByteArray name = QFile::encodeName(path);
    {
        TagLib::MPEG::File file(name.constData(), false);
        if (!file.isValid() || file.readOnly())
            return false;
        const long oldTag = tagSize(file);
        TagLib::ID3v2::Tag* tag = editableTag(file);
        const TagLib::ID3v2::Version version = edit(tag);
        // The same size: TagLib writes over the old tag and leaves the audio where it is.
        if (oldTag > 0 && static_cast<long>(tag->render(version).size()) == oldTag)
            return save(file, version);
    }
    return saveThroughCopy(name, edit);
}
