#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// What a listener's request asks for, read from the bytes received so far.
struct ListenerRequest {
    enum class Status {
        Incomplete,  // more bytes to come
        Ok,
        Malformed,         // 400
        TooLarge,          // 431: request line and headers over the limit
        MethodNotAllowed,  // 405
    };
    Status status = Status::Incomplete;
    bool headOnly = false;       // HEAD: headers, no sound
    bool wantsMetadata = false;  // "Icy-MetaData: 1"
};

constexpr size_t kMostRequestBytes = 8192;

ListenerRequest parseListenerRequest(std::string_view received);

// The answer to a listener: the stream's headers, with icy-metaint only when metadata was asked for.
std::string streamHeaders(const std::string& stationName, int bitrateKbps, bool withMetadata, int metaInterval);
// The answer that refuses a request, then closes.
std::string errorResponse(int status);

// One ICY metadata block: a length byte, then "StreamTitle='…';" padded with NUL to a multiple of 16, at most
// 255 × 16 bytes. Quotes and semicolons inside the title would end it early, so they are left out.
std::string icyBlock(std::string_view utf8Title);

// The first MPEG audio frame header at or after `from`, or `size` when there is none.
size_t findFrameStart(const uint8_t* bytes, size_t size, size_t from);

}  // namespace engine
