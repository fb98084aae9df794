/*
 * Routes TagLib's reading of 8-bit tag text through decodeEightBitText. Two handlers turn the raw
 * bytes into a QString and hand it back to TagLib as UTF-8, and installLegacyTagTextHandlers
 * registers them with TagLib.
 */
#include "library/legacy_text.h"

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>

#include "services/eight_bit_text.h"

namespace {

TagLib::String toTagLib(const QString& text) {
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

// ID3v1 fields are padded with NULs; the text ends at the first one.
QByteArray untilNul(const TagLib::ByteVector& data) {
    QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
    const qsizetype nul = bytes.indexOf('\0');
    return nul >= 0 ? bytes.left(nul) : bytes;
}

class Id3v1Text : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        // Unlike the ID3v2 handler, the text is cut at the first NUL and trimmed.
        return toTagLib(decodeEightBitText(untilNul(data)).trimmed());
    }
};

class Id3v2Latin1Text : public TagLib::ID3v2::Latin1StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return toTagLib(decodeEightBitText(QByteArray(data.data(), static_cast<qsizetype>(data.size()))));
    }
};

}  // namespace

void installLegacyTagTextHandlers() {
    // The handlers are function statics, so they outlive the pointers TagLib keeps. The static
    // bool makes registration happen on the first call only.
    static const Id3v1Text id3v1;
    static const Id3v2Latin1Text id3v2;
    static const bool installed = [] {
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
        return true;
    }();
    (void)installed;
}
